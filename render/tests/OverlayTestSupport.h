#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "render/DesignMeshRenderer.h"
#include "render/SceneRenderer.h"

namespace rendertest {

// A concrete renderer that draws nothing itself: the base's overlay passes
// under test.
class OverlayTestRenderer : public SceneRenderer {
public:
    void initGL(CVD::ImageRef size) override
    {
        storeViewSize(size);
        initBaseGL();
        initialised = true;
    }
    bool isInitialised() const override { return initialised; }
    void releaseGL() override
    {
        releaseBaseGL();
        initialised = false;
    }
    void drawFusedCframe(SceneDrawSource&, const CVD::Image<CVD::Rgb<unsigned char>>&, BasicCameraHelper&,
                         const TooN::SIM3<double>&, unsigned int, const SceneRenderTarget&) override
    {
    }
    void renderToAttachments(SceneDrawSource&, const SceneRenderTarget&, const SceneRenderSettings&) override {}
    void resize(CVD::ImageRef) override {}
    void readBackDepth(unsigned int texture) override { SceneRenderer::readBackDepth(texture); }
    void readBackColor(unsigned int texture) override { SceneRenderer::readBackColor(texture); }

    // GL set-up, a view of the size looking down +z from the scan origin at
    // an orbit distance of 1000 mm, and its perspective projection loaded.
    void startView(CVD::ImageRef size)
    {
        initGL(size);
        setViewSize(size);
        setViewPose(TooN::SE3<double>(), 1000.0);
        setupProjection(0.0f);
    }

    bool initialised = false;
};

// RGBA8 texels of one packed depth, w x h of them.
inline std::vector<std::uint8_t> packedDepthTexels(double millimetres, int width, int height)
{
    const std::array<unsigned char, 4> texel = packDesignDepth(millimetres);
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < width * height; ++i)
        texels.insert(texels.end(), texel.begin(), texel.end());
    return texels;
}

} // namespace rendertest
