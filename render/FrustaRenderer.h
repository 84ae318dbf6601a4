#pragma once

#include <vector>

#include "gl/GLVertexBuffer.h"
#include "gl/shading/ShaderObject.h"
#include "render/ViewFrustum.h"

// Draws camera frusta into the 3-D scene view: per frustum a translucent
// pyramid outline (bands along the lateral edges and a ring near the apex)
// and a pale far face, fading in with distance from the viewer. The program
// and the index buffer are built by the first draw.
class FrustaRenderer {
public:
    FrustaRenderer();
    ~FrustaRenderer();
    FrustaRenderer(const FrustaRenderer&) = delete;
    FrustaRenderer& operator=(const FrustaRenderer&) = delete;

    // projection and view are column-major; scale s >= 0 stretches the fade
    // distances by 5 s + 1.
    void draw(const float* projection, const float* view, bool logDepth, float scale,
              const std::vector<ViewFrustum>& frusta);

    // The fade of a frustum whose centre lies at view depth z, or a negative
    // value when it is skipped (nearer than 75 mm after scaling, or behind).
    static float fadeForDepth(double viewDepth, float scale);
    bool initialised() const { return mInitialised; }

private:
    void initialise();
    void drawAll(const float* projection, const float* view, bool logDepth, float scale,
                 const std::vector<ViewFrustum>& frusta);
    void drawFrustum(const ViewFrustum::CornerPoints& points, const float* modelView, const float* projection,
                     float fade);

    bool mInitialised = false;
    ShaderObject mShader;
    GLVertexBuffer mVertexIndicesBuffer;
    float mSideColours[4][4] = {{0.5f, 0, 0, 0.8f}, {0, 0.5f, 0, 0.8f}, {0.5f, 0, 0, 0.8f}, {0, 0.5f, 0, 0.8f}};
    float mFarFaceColour[4] = {0.7f, 0.7f, 1.0f, 0.5f};
    float mBandBounds[4][3] = {{0.765f, 0, 0}, {0.8f, 0.035f, 0.035f}, {0.8f, 1.1f, 1.1f}, {1.0f, -0.01f, -0.01f}};
};
