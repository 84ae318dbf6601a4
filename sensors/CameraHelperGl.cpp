// The GL forms of a camera helper's level maps.
#include "sensors/CameraHelper.h"

#include <GL/glew.h>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "imaging/Stripes.h"

namespace {

constexpr int kMaxNccBands = 8;

// The normalised coordinates of every pixel of a level, two tightly packed
// floats per pixel in row order: what both GL forms upload.
std::vector<float> levelCoordinates(const BasicCameraHelper& helper, int level, CVD::ImageRef size)
{
    std::vector<float> packed(static_cast<std::size_t>(size.x) * size.y * 2);
    const auto pack = [&](const CVD::SubImage<BasicCameraHelper::Vec2f>& source) {
        float* out = packed.data();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const BasicCameraHelper::Vec2f& v = source[CVD::ImageRef(x, y)];
                *out++ = v[0];
                *out++ = v[1];
            }
    };
    if (helper.hasLevelMap(0)) {
        pack(helper.unprojectionMap(level));
    } else {
        CVD::Image<BasicCameraHelper::Vec2f> temporary(size);
        BasicCameraHelper::CoordinateView view = temporary;
        helper.fillNormalisedCoordinates(view);
        pack(view);
    }
    return packed;
}

CVD::ImageRef levelSize(const BasicCameraHelper& helper, int level)
{
    return CVD::ImageRef(helper.camera->size.x >> level, helper.camera->size.y >> level);
}

int checkedVariant(int variant)
{
    if (variant != 0 && variant != 1)
        GS_RAISE_INTERNAL_ERROR("Camera helper GL variant must be 0 or 1.", __LINE__);
    return variant;
}

} // namespace

int BasicCameraHelper::nccTexture(int level, int variant)
{
    checkLevel(level);
    std::uint32_t& stored = nccTextureIds[checkedVariant(variant)][level];
    if (stored != kNoGlName)
        return static_cast<int>(stored);

    const CVD::ImageRef size = levelSize(*this, level);
    const std::vector<float> coordinates = levelCoordinates(*this, level, size);
    unsigned int name = kNoGlName;
    glActiveTexture(GL_TEXTURE0);
    GLObjectRegistry::genTextures(1, &name, "BasicCameraHelper NCC texture");
    glBindTexture(GL_TEXTURE_2D, name);
    setTextureClampLinear();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, size.x, size.y, 0, GL_RG, GL_FLOAT, coordinates.data());
    stored = name;
    return static_cast<int>(stored);
}

int BasicCameraHelper::nccVertexBuffers(int level, int variant, const std::uint32_t*& idsOut)
{
    checkLevel(level);
    std::uint32_t* ids = nccVertexBufferIds[checkedVariant(variant)][level];
    const CVD::ImageRef size = levelSize(*this, level);
    const float perBuffer = static_cast<float>(GpuCapabilities::instance().maxVerticesPerBuffer);
    const int bandCount = static_cast<int>(std::ceil(static_cast<float>(size.x) * size.y / perBuffer));
    if (bandCount > kMaxNccBands)
        GS_RAISE_INTERNAL_ERROR("Camera level needs more than 8 vertex buffers.", __LINE__);
    if (ids[0] != kNoGlName) {
        idsOut = ids;
        return bandCount;
    }

    const std::vector<float> coordinates = levelCoordinates(*this, level, size);
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * 2 * sizeof(float);
    if (bandCount <= 1) {
        GLObjectRegistry::genBuffers(1, ids, "TarnCamera NCC VBO");
        glBindBuffer(GL_ARRAY_BUFFER, ids[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rowBytes * size.y), coordinates.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        idsOut = ids;
        return 1;
    }
    // The same cut as the stripe views of the packed image.
    const CVD::StripePlan plan(size, static_cast<std::uint8_t>(bandCount));
    GLObjectRegistry::genBuffers(bandCount, ids, "TarnCamera NCC VBO");
    for (int k = 0; k < bandCount; ++k) {
        // Every band but the last carries the next band's first row too, so
        // primitives across the boundary draw from one buffer.
        const int rows = plan.rowsOfStripe(k) + (k + 1 < bandCount ? 1 : 0);
        const auto* first = reinterpret_cast<const unsigned char*>(coordinates.data()) + rowBytes * plan.firstRowOfStripe(k);
        glBindBuffer(GL_ARRAY_BUFFER, ids[k]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rowBytes * rows), first, GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    idsOut = ids;
    return bandCount;
}

void BasicCameraHelper::clearNccGlResources()
{
    try {
        for (auto& variant : nccVertexBufferIds)
            for (auto& level : variant)
                for (std::uint32_t& name : level) {
                    if (name == kNoGlName)
                        continue;
                    GLObjectRegistry::deleteBuffer(name);
                    name = kNoGlName;
                }
        for (auto& variant : nccTextureIds)
            for (std::uint32_t& name : variant) {
                if (name == kNoGlName)
                    continue;
                GLObjectRegistry::deleteTextures(1, &name);
                name = kNoGlName;
            }
    } catch (const std::exception&) {
        Tlog::line().markError() << "Caught EXCEPTION in BasicCameraHelper::clearNccGlResources()!" << std::endl;
    } catch (...) {
        Tlog::line().markError() << "Caught EXCEPTION in BasicCameraHelper::clearNccGlResources()!" << std::endl;
    }
}
