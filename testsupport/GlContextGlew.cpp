#include <GL/glew.h>

namespace testsupport {

// GLEW and Qt's GL headers cannot share a translation unit.
bool initialiseGlewOnCurrentContext()
{
    glewExperimental = GL_TRUE;
    const bool ok = glewInit() == GLEW_OK;
    // glewInit may leave GL_INVALID_ENUM behind on some drivers; tests that
    // check glGetError must not see it.
    while (glGetError() != GL_NO_ERROR) {
    }
    return ok;
}

} // namespace testsupport
