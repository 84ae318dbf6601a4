#include "gl/GlShaderCompiler.h"

#include <GL/glew.h>

#include <sstream>
#include <vector>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"

namespace {

// The text up to the end of the stream or its first NUL character.
std::string readSource(std::istream& source)
{
    std::string text;
    std::getline(source, text, '\0');
    return text;
}

void logCompileFailure(unsigned int shader, unsigned int shaderType, const std::string& text)
{
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> infoLog(static_cast<std::size_t>(logLength > 0 ? logLength : 1), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(infoLog.size()), &written, infoLog.data());

    Tlog::line().markError() << "createGlShader() failed." << std::endl;
    Tlog::line() << "Shader Compile Log: " << logLength << " " << written << std::endl
                 << std::string(infoLog.data(), static_cast<std::size_t>(written > 0 ? written : 0)) << std::endl;
    Tlog::line().markError() << "For " << (shaderType == GL_VERTEX_SHADER ? "vertex" : "fragment") << " shader:"
                             << std::endl
                             << text << std::endl;
}

} // namespace

unsigned int createGlShader(std::istream& source, unsigned int shaderType)
{
    if (!source.good() || source.peek() == std::char_traits<char>::eof()) {
        Tlog::line().markError() << "createGlShader(): Could not open shader." << std::endl;
        GS_RAISE_INTERNAL_ERROR("Shader source could not be read", __LINE__);
    }
    const std::string text = readSource(source);

    const unsigned int shader = GLObjectRegistry::createShader(shaderType, nullptr);
    if (shader == 0) {
        Tlog::line().markError() << "Could not create shader." << std::endl;
        GS_RAISE_INTERNAL_ERROR("Shader could not be created", __LINE__);
    }
    const char* sources[] = {text.c_str()};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;

    logCompileFailure(shader, shaderType, text);
    GLObjectRegistry::deleteShader(shader);
    GS_RAISE_INTERNAL_ERROR("Shader compilation failed", __LINE__);
}

unsigned int createGlShaderFromString(const std::string& source, unsigned int shaderType)
{
    std::istringstream stream(source);
    return createGlShader(stream, shaderType);
}
