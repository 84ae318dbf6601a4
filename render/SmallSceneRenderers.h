#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include <array>
#include <vector>

#include "gl/GLVertexBuffer.h"
#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "render/LineRibbon.h"

// The small GL helpers of the 3-D scene view. Each is used by one render
// thread with its context current and builds its program on first use.

// Reads rectangles of a packed-depth texture back into 16-bit depth images.
class DepthPatchReader {
public:
    DepthPatchReader() = default;
    ~DepthPatchReader();
    DepthPatchReader(const DepthPatchReader&) = delete;
    DepthPatchReader& operator=(const DepthPatchReader&) = delete;

    void initGL() { mGlReady = true; }
    void releaseGL();

    // The output takes the patch size; pixels outside the texture are 0. A
    // patch with no pixel inside the texture leaves the output untouched.
    void readDepthPatch(unsigned int texture, CVD::ImageRef textureSize, CVD::ImageRef origin,
                        CVD::ImageRef patchSize, CVD::Image<unsigned short>& out);
    // The view must have exactly the requested size.
    void readColorPatchImpl(unsigned int texture, CVD::ImageRef origin, CVD::ImageRef size,
                            CVD::SubImage<CVD::Rgba<unsigned char>>& image);

    // Diagnostics: whether the last read took the whole texture in one go.
    bool lastReadWasWholeTexture() const { return mLastWhole; }

private:
    bool mGlReady = false;
    PerContextFramebuffer mFramebuffer;
    CVD::Image<CVD::Rgba<unsigned char>> mScratch;
    // Kept per reader rather than per process, so that two readers on two
    // threads never share it.
    CVD::Image<unsigned short> mClippedDepth;
    bool mLastWhole = false;
};

// A coordinate-system marker: a ball, an optional direction line and three
// coloured axes.
class AxesRenderer {
public:
    AxesRenderer();
    ~AxesRenderer();
    AxesRenderer(const AxesRenderer&) = delete;
    AxesRenderer& operator=(const AxesRenderer&) = delete;

    void setColour(float r, float g, float b);
    // Axes beyond 40 m from the camera keep their ball but lose their lines.
    void draw(const TooN::SE3<double>& viewPose, const float projection[16],
              const TooN::Matrix<3, 3, double>& intrinsics, const RibbonViewSettings& settings,
              const TooN::SE3<double>& axesPose, const TooN::Vector<3, double>& direction, double axisLength);

    float axisIntensity = 1.0f;

private:
    void initialise();
    void drawBall(const TooN::SE3<double>& viewPose, const float projection[16], const RibbonViewSettings& settings,
                  const TooN::SE3<double>& axesPose);

    ShaderObject mShader;
    GLVertexBuffer mSpherePoints;
    float mBallColour[3] = {1, 1, 1};
    int mSphereResolution = 15;
    bool mInitialised = false;
};

// Up to 5000 points in one colour.
class PointPileRenderer {
public:
    static constexpr int kDefaultMaxPoints = 5000;

    PointPileRenderer();
    ~PointPileRenderer();
    PointPileRenderer(const PointPileRenderer&) = delete;
    PointPileRenderer& operator=(const PointPileRenderer&) = delete;

    // Points of four floats (x, y, z, spare); keeps at most maxPoints of them
    // (all when maxPoints is 0). An empty list uploads nothing.
    void setPoints(const std::vector<std::array<float, 4>>& points);
    void setColour(float r, float g, float b) { setColour(r, g, b, 1.0f); }
    void setColour(float r, float g, float b, float a);
    void draw(const float projection[16], const float modelView[16], bool logDepth, float pointSize);

    int maxPoints = kDefaultMaxPoints;
    int pointCount() const { return static_cast<int>(mPoints.size() / 3); }
    const GLVertexBuffer& pointsBuffer() const { return mPointsBuffer; }

private:
    void initialise();

    ShaderObject mShader;
    std::vector<float> mPoints;
    GLVertexBuffer mPointsBuffer;
    bool mInitialised = false;
    float mColour[4] = {1, 1, 1, 1};
};

// A filled polygon (triangles) or its outline.
class PolygonRenderer {
public:
    PolygonRenderer();
    void setColour(const float rgba[4]);
    void drawFilled(const float projection[16], const float modelView[16], const std::vector<float>& vertices,
                    bool logDepth);
    // A wide black loop with a thin white one on it, both pulled toward the camera.
    void drawOutline(const float projection[16], const float modelView[16], const std::vector<float>& vertices,
                     bool logDepth);

private:
    void initialise();

    ShaderObject mShader;
    bool mInitialised = false;
    float mColour[4] = {1, 1, 1, 1};
};

// Small squares around points, perpendicular to their normals and coloured
// by the normal's direction in view space.
class SolidShadedQuadRenderer {
public:
    SolidShadedQuadRenderer();
    // elements: (position, normal) pairs.
    void draw(const TooN::SE3<double>& viewPose, const float projection[16],
              const std::vector<std::pair<TooN::Vector<3, float>, TooN::Vector<3, float>>>& elements,
              float halfSize, bool logDepth);

private:
    void initialise();

    bool mInitialised = false;
    ShaderObject mShader;
    VertexList mQuad;
};
