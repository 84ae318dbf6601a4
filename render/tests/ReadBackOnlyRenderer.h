#pragma once

#include "render/SceneRenderer.h"

namespace rendertest {

// A scene renderer without GL: it keeps only its view state and the read-back
// images, which a test or benchmark fills as a drawn frame would have.
class ReadBackOnlyRenderer : public SceneRenderer
{
public:
    void initGL(CVD::ImageRef size) override { storeViewSize(size); }
    bool isInitialised() const override { return true; }
    void releaseGL() override {}
    void drawFusedCframe(SceneDrawSource&, const CVD::Image<CVD::Rgb<unsigned char>>&, BasicCameraHelper&,
                         const TooN::SIM3<double>&, unsigned int, const SceneRenderTarget&) override
    {
    }
    void renderToAttachments(SceneDrawSource&, const SceneRenderTarget&, const SceneRenderSettings&) override {}
    void resize(CVD::ImageRef) override {}
    void readBackDepth(unsigned int) override {}
    void readBackColor(unsigned int) override {}
};

} // namespace rendertest
