#include "sensors/CameraHelper.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/InternalError.h"
#include "sensors/TarnCamera.h"

namespace {

using Vec2f = BasicCameraHelper::Vec2f;
using Vec3f = BasicCameraHelper::Vec3f;

// Each output pixel the mean of its 2 x 2 input block; sizes halved by
// integer division.
CVD::Image<Vec2f> halfSample(const CVD::Image<Vec2f>& source)
{
    const CVD::ImageRef half(source.size().x / 2, source.size().y / 2);
    CVD::Image<Vec2f> result(half);
    for (int y = 0; y < half.y; ++y) {
        for (int x = 0; x < half.x; ++x) {
            const Vec2f& a = source[CVD::ImageRef(2 * x, 2 * y)];
            const Vec2f& b = source[CVD::ImageRef(2 * x + 1, 2 * y)];
            const Vec2f& c = source[CVD::ImageRef(2 * x, 2 * y + 1)];
            const Vec2f& d = source[CVD::ImageRef(2 * x + 1, 2 * y + 1)];
            result[CVD::ImageRef(x, y)] = (a + b + c + d) * 0.25f;
        }
    }
    return result;
}

bool hasPixels(const CVD::SubImage<Vec2f>& image)
{
    return image.data() != nullptr && image.size().x > 0 && image.size().y > 0;
}

} // namespace

// ---------------------------------------------------------------------------
// BasicCameraHelper

BasicCameraHelper::BasicCameraHelper(std::shared_ptr<BasicCamera> cameraModel) : camera(std::move(cameraModel))
{
    if (!camera)
        GS_RAISE_INTERNAL_ERROR("Camera helper created without a camera.", __LINE__);
    for (auto& variant : nccVertexBufferIds)
        for (auto& level : variant)
            for (std::uint32_t& name : level)
                name = kNoGlName;
    for (auto& variant : nccTextureIds)
        for (std::uint32_t& name : variant)
            name = kNoGlName;
}

BasicCameraHelper::~BasicCameraHelper()
{
    clearNccGlResources();
}

void BasicCameraHelper::checkLevel(int level)
{
    if (static_cast<unsigned>(level) >= static_cast<unsigned>(kLevels))
        GS_RAISE_INTERNAL_ERROR("Camera helper level out of range (0 to 9).", __LINE__);
}

void BasicCameraHelper::takeFrustumFromCamera()
{
    cornerRays = camera->cornerRays();
    frustumSidePlanes = camera->frustumSidePlanes();
}

void BasicCameraHelper::setFirstCachedLevel(int level)
{
    if (static_cast<unsigned>(level) > static_cast<unsigned>(kMaxFirstCachedLevel))
        GS_RAISE_INTERNAL_ERROR("First cached level of a camera helper must be at most 5.", __LINE__);
    int w = camera->size.x >> level;
    int h = camera->size.y >> level;
    if (!(w > 1 && h > 1))
        GS_RAISE_INTERNAL_ERROR("Camera image too small for the first cached level.", __LINE__);

    // Built aside and swapped in, so that a failure leaves the old maps whole
    // and no map is left half filled.
    std::array<CVD::Image<Vec2f>, kLevels> maps;
    for (int L = level; L < kLevels; ++L) {
        maps[static_cast<std::size_t>(L)] = CVD::Image<Vec2f>(CVD::ImageRef(w, h));
        fillLevelNormalisedCoordinates(L, maps[static_cast<std::size_t>(L)]);
        w >>= 1;
        h >>= 1;
        if (w * h < 1)
            break;
    }
    firstCachedLevel = level;
    for (int L = 0; L < kLevels; ++L) {
        // Levels past the last one with pixels keep what they held.
        if (L < level || hasPixels(maps[static_cast<std::size_t>(L)]))
            unprojectionMaps[static_cast<std::size_t>(L)] = maps[static_cast<std::size_t>(L)];
    }
}

void BasicCameraHelper::prepareLevelMaps()
{
    if (dynamic_cast<LinearCameraHelper*>(this) != nullptr)
        setFirstCachedLevel(0);
    if (!hasLevelMap(0))
        GS_RAISE_INTERNAL_ERROR("Camera helper has no level map 0.", __LINE__);
}

// ---------------------------------------------------------------------------
// LinearCameraHelper

LinearCameraHelper::LinearCameraHelper(std::shared_ptr<BasicCamera> cameraModel)
    : BasicCameraHelper(std::move(cameraModel))
{
    clearNccGlResources();
    takeFrustumFromCamera();
}

LinearCameraHelper::~LinearCameraHelper() = default;

void LinearCameraHelper::fillWithScale(float scale, CoordinateView& image) const
{
    const CameraIntrinsics& k = camera->levelIntrinsics[0];
    const float originX = (k.cx + 0.5f) * scale - 0.5f;
    const float originY = (k.cy + 0.5f) * scale - 0.5f;
    const float focalX = scale * k.fx;
    const float focalY = scale * k.fy;
    const CVD::ImageRef size = image.size();
    for (int i = 0; i < size.y; ++i) {
        const float y = (static_cast<float>(i) - originY) / focalY;
        for (int j = 0; j < size.x; ++j)
            image[CVD::ImageRef(j, i)] = TooN::makeVector((static_cast<float>(j) - originX) / focalX, y);
    }
}

void LinearCameraHelper::fillNormalisedCoordinates(CoordinateView& image) const
{
    const CVD::ImageRef own = camera->size;
    const CVD::ImageRef size = image.size();
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const float ownAspect = static_cast<float>(own.x) / static_cast<float>(own.y);
    if (!(std::fabs(aspect - ownAspect) <= 1e-4f))
        GS_RAISE_INTERNAL_ERROR("Normalised-coordinate image has another aspect ratio than the camera.", __LINE__);
    fillWithScale(static_cast<float>(size.x) / static_cast<float>(own.x), image);
}

void LinearCameraHelper::fillLevelNormalisedCoordinates(int level, CoordinateView& image) const
{
    checkLevel(level);
    fillWithScale(1.0f / static_cast<float>(1 << level), image);
}

bool LinearCameraHelper::hasLevelMap(int level) const
{
    checkLevel(level);
    return level >= firstCachedLevel && hasPixels(unprojectionMaps[static_cast<std::size_t>(level)]);
}

// ---------------------------------------------------------------------------
// TarnCameraHelper

TarnCameraHelper::TarnCameraHelper(int firstCachedLevelValue, int mapLevelValue,
                                   std::shared_ptr<BasicCamera> cameraModel, CVD::ImageRef imageSize)
    : BasicCameraHelper(cameraModel)
{
    initialise(firstCachedLevelValue, mapLevelValue, std::move(cameraModel), imageSize);
}

TarnCameraHelper::~TarnCameraHelper() = default;

void TarnCameraHelper::initialise(int firstCachedLevelValue, int mapLevelValue,
                                  std::shared_ptr<BasicCamera> cameraModel, CVD::ImageRef imageSize)
{
    if (static_cast<unsigned>(mapLevelValue) >= static_cast<unsigned>(kMapLevels))
        GS_RAISE_INTERNAL_ERROR("Derivative map level of a camera helper must be below 8.", __LINE__);
    if (dynamic_cast<const TarnCamera*>(cameraModel.get()) == nullptr)
        GS_RAISE_INTERNAL_ERROR("TarnCameraHelper needs a TarnCamera or TangentialCamera.", __LINE__);
    if (imageSize.x < 0 || imageSize.y < 0)
        GS_RAISE_INTERNAL_ERROR("TarnCameraHelper needs an image size without negative sides.", __LINE__);

    // Everything is computed into locals first; the helper changes only once
    // nothing can fail any more.
    const std::array<Vec3f, 4> corners = cameraModel->cornerRays();
    const std::array<Vec3f, 4> sidePlanes = cameraModel->frustumSidePlanes();

    CVD::Image<Vec2f> full(imageSize);
    for (int i = 0; i < imageSize.y; ++i)
        for (int j = 0; j < imageSize.x; ++j)
            full[CVD::ImageRef(j, i)] =
                cameraModel->unprojectAtLevelAccurate(TooN::makeVector(static_cast<float>(j), static_cast<float>(i)), 0);

    const CVD::ImageRef reduced(imageSize.x >> mapLevelValue, imageSize.y >> mapLevelValue);
    // The principal point scales like the focal lengths, without a half-pixel
    // term: the derivative maps start at the left and top image edges.
    const float reduction = 0.75f / static_cast<float>(1 << mapLevelValue);
    const float intrinsics[4] = {cameraModel->fx * reduction, cameraModel->fy * reduction,
                                 cameraModel->cx * reduction, cameraModel->cy * reduction};
    DerivativeMaps derivatives = buildDerivativeMaps(*cameraModel, reduced, intrinsics);
    UnprojectionMapLevels levels = buildLevelMaps(firstCachedLevelValue, std::move(full));

    camera = std::move(cameraModel);
    firstCachedLevel = firstCachedLevelValue;
    mapLevel = mapLevelValue;
    cornerRays = corners;
    frustumSidePlanes = sidePlanes;
    reducedSize = reduced;
    reducedLimits[0] = static_cast<float>(reduced.x) - 1.0001f;
    reducedLimits[1] = static_cast<float>(reduced.y) - 1.0001f;
    std::copy(std::begin(intrinsics), std::end(intrinsics), std::begin(reducedIntrinsics));
    derivativeMaps.swap(derivatives);
    unprojectionMaps.swap(levels);
}

TarnCameraHelper::DerivativeMaps TarnCameraHelper::buildDerivativeMaps(const BasicCamera& model,
                                                                       CVD::ImageRef reduced,
                                                                       const float (&intrinsics)[4])
{
    constexpr float kStep = 0.001f;
    CVD::Image<Vec3f> base(reduced);
    for (int i = 0; i < reduced.y; ++i) {
        for (int j = 0; j < reduced.x; ++j) {
            const Vec2f n = TooN::makeVector((static_cast<float>(j) - intrinsics[2]) / intrinsics[0],
                                             (static_cast<float>(i) - intrinsics[3]) / intrinsics[1]);
            const Vec2f p = model.project(n);
            const Vec2f px = model.project(n + TooN::makeVector(kStep, 0.0f)) - p;
            const Vec2f py = model.project(n + TooN::makeVector(0.0f, kStep)) - p;
            base[CVD::ImageRef(j, i)] =
                TooN::makeVector(px[0] / kStep, (py[0] / kStep + px[1] / kStep) / 2.0f, py[1] / kStep);
        }
    }
    DerivativeMaps maps;
    maps[0] = base;
    for (int k = 1; k < kMapLevels; ++k) {
        CVD::Image<Vec3f> scaled(reduced);
        const float factor = 1.0f / static_cast<float>(1 << k);
        for (int i = 0; i < reduced.y; ++i)
            for (int j = 0; j < reduced.x; ++j)
                scaled[CVD::ImageRef(j, i)] = base[CVD::ImageRef(j, i)] * factor;
        maps[static_cast<std::size_t>(k)] = scaled;
    }
    return maps;
}

UnprojectionMapLevels TarnCameraHelper::buildLevelMaps(int firstLevel, CVD::Image<Vec2f> current)
{
    UnprojectionMapLevels maps;
    for (int L = 0; L < kLevels; ++L) {
        if (L >= firstLevel)
            maps[static_cast<std::size_t>(L)] = current;
        CVD::Image<Vec2f> half = halfSample(current);
        if (half.size().x * half.size().y < 1)
            break;
        current = half;
    }
    return maps;
}

void TarnCameraHelper::fillNormalisedCoordinates(CoordinateView&) const
{
    GS_RAISE_INTERNAL_ERROR("TarnCameraHelper cannot fill normalised coordinates in closed form.", __LINE__);
}

void TarnCameraHelper::fillLevelNormalisedCoordinates(int, CoordinateView&) const
{
    GS_RAISE_INTERNAL_ERROR("TarnCameraHelper cannot fill level normalised coordinates in closed form.", __LINE__);
}

bool TarnCameraHelper::hasLevelMap(int level) const
{
    checkLevel(level);
    return level >= firstCachedLevel;
}

const CVD::Image<TarnCameraHelper::Vec2f>* TarnCameraHelper::nccImage(unsigned char level) const
{
    if (level >= kMapLevels)
        GS_RAISE_INTERNAL_ERROR("TarnCameraHelper::nccImage: level must be below 8.", __LINE__);
    return &unprojectionMaps[level];
}

// ---------------------------------------------------------------------------

std::unique_ptr<BasicCameraHelper> createCameraHelper(int firstCachedLevel, int mapLevel,
                                                      std::shared_ptr<BasicCamera> camera)
{
    if (!camera)
        GS_RAISE_INTERNAL_ERROR("createCameraHelper called without a camera.", __LINE__);
    switch (camera->modelType()) {
    case 0:
        return std::make_unique<LinearCameraHelper>(std::move(camera));
    case 1:
    case 2: {
        const CVD::ImageRef size = camera->size;
        return std::make_unique<TarnCameraHelper>(firstCachedLevel, mapLevel, std::move(camera), size);
    }
    default:
        GS_RAISE_INTERNAL_ERROR("createCameraHelper: unknown camera model type.", __LINE__);
    }
}
