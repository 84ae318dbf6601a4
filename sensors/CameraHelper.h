#pragma once

#include <TooN/TooN.h>

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/Image.h"
#include "imaging/pyramids/CachedUnprojectionMaps.h"
#include "sensors/BasicCamera.h"

// What the per-frame computations need of one camera and would otherwise
// recompute: per pyramid level an image of the normalised coordinates of every
// pixel centre (the level maps), the corner rays and frustum side planes, and
// for distorted cameras the maps of the projection's derivatives. Shared by
// shared pointer; the maps change only through setFirstCachedLevel and
// TarnCameraHelper::initialise, before the helper is shared.
class BasicCameraHelper {
public:
    using Vec2f = TooN::Vector<2, float>;
    using Vec3f = TooN::Vector<3, float>;
    using CoordinateView = CVD::SubImage<Vec2f>;

    static constexpr int kLevels = 10;
    static constexpr int kMaxFirstCachedLevel = 5;
    // GL names in the tables mean "no object" with this value, never with 0.
    static constexpr std::uint32_t kNoGlName = 0xdeadbeef;

    virtual ~BasicCameraHelper();

    // Fills an image of any size with the camera's aspect ratio.
    virtual void fillNormalisedCoordinates(CoordinateView& image) const = 0;
    // Fills an image at the scale of a pyramid level.
    virtual void fillLevelNormalisedCoordinates(int level, CoordinateView& image) const = 0;
    virtual bool hasLevelMap(int level) const = 0;

    // Builds the level maps from `level` on and empties those below it.
    void setFirstCachedLevel(int level);
    // Makes sure level map 0 exists (building it for a linear camera).
    void prepareLevelMaps();
    // The map of a level 0 ... 9; an internal error when that map is empty.
    // Which levels count as cached is not looked at.
    const CVD::Image<Vec2f>& unprojectionMap(int level) const { return cachedUnprojectionMap(unprojectionMaps, level); }

    // GL forms of the level maps for per-pixel shaders, built on first request
    // on the calling thread's context and kept: an RG32F texture, and vertex
    // buffers of two floats per pixel in row bands that share one row with the
    // next band. Variants 0 and 1 hold the same content under separate names.
    int nccTexture(int level, int variant);
    int nccVertexBuffers(int level, int variant, const std::uint32_t*& idsOut);
    // Queues every name for deletion by its creator; never throws.
    void clearNccGlResources();

    std::int32_t firstCachedLevel = 0;
    UnprojectionMapLevels unprojectionMaps;
    std::array<Vec3f, 4> frustumSidePlanes;
    std::array<Vec3f, 4> cornerRays;
    std::shared_ptr<BasicCamera> camera;
    std::uint32_t nccVertexBufferIds[2][kLevels][8];
    std::uint32_t nccTextureIds[2][kLevels];

protected:
    explicit BasicCameraHelper(std::shared_ptr<BasicCamera> cameraModel);
    BasicCameraHelper(const BasicCameraHelper&) = delete;
    BasicCameraHelper& operator=(const BasicCameraHelper&) = delete;

    // Throws unless level lies in 0 ... 9 (negative levels included).
    static void checkLevel(int level);
    void takeFrustumFromCamera();
};

// The helper of a LinearCamera: its level maps are computed in closed form.
class LinearCameraHelper : public BasicCameraHelper {
public:
    explicit LinearCameraHelper(std::shared_ptr<BasicCamera> cameraModel);
    ~LinearCameraHelper() override;

    void fillNormalisedCoordinates(CoordinateView& image) const override;
    void fillLevelNormalisedCoordinates(int level, CoordinateView& image) const override;
    bool hasLevelMap(int level) const override;

private:
    // Pixel (j, i) = ((j - ((cx + 0.5) s - 0.5)) / (s fx), (i - ((cy + 0.5) s - 0.5)) / (s fy)).
    void fillWithScale(float scale, CoordinateView& image) const;
};

// The helper of a TarnCamera or TangentialCamera: level maps by accurate
// unprojection and half-sampling, plus derivative maps of the projection.
class TarnCameraHelper : public BasicCameraHelper {
public:
    static constexpr int kMapLevels = 8;

    // An exception of initialise releases everything built so far.
    TarnCameraHelper(int firstCachedLevelValue, int mapLevelValue, std::shared_ptr<BasicCamera> cameraModel,
                     CVD::ImageRef imageSize);
    ~TarnCameraHelper() override;

    // Builds every map aside and only then replaces the helper's state: an
    // exception leaves the helper as it was. A helper that others already
    // share must not be re-initialised (its maps would change under them).
    void initialise(int firstCachedLevelValue, int mapLevelValue, std::shared_ptr<BasicCamera> cameraModel,
                    CVD::ImageRef imageSize);

    // Not available for distorted cameras: always an internal error.
    void fillNormalisedCoordinates(CoordinateView& image) const override;
    void fillLevelNormalisedCoordinates(int level, CoordinateView& image) const override;
    bool hasLevelMap(int level) const override;

    // The level map of a level 0 ... 7 (empty below the first cached level);
    // an internal error for level 8 and above.
    const CVD::Image<Vec2f>* nccImage(unsigned char level) const;

    std::int32_t mapLevel = 0;
    // Map 0: per reduced pixel the projection derivatives (xx, xy, yy); map k
    // is map 0 scaled by 2^-k.
    std::array<CVD::Image<Vec3f>, kLevels> derivativeMaps;
    CVD::ImageRef reducedSize;
    float reducedLimits[2] = {0.0f, 0.0f};
    float reducedIntrinsics[4] = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    using DerivativeMaps = std::array<CVD::Image<Vec3f>, kLevels>;
    static DerivativeMaps buildDerivativeMaps(const BasicCamera& model, CVD::ImageRef reduced,
                                              const float (&intrinsics)[4]);
    static UnprojectionMapLevels buildLevelMaps(int firstLevel, CVD::Image<Vec2f> current);
};

// A new helper for the camera by its model type: 0 a LinearCameraHelper (the
// levels unused), 1 or 2 a TarnCameraHelper of the camera's size.
std::unique_ptr<BasicCameraHelper> createCameraHelper(int firstCachedLevel, int mapLevel,
                                                      std::shared_ptr<BasicCamera> camera);
