#include "tracking/engine/TarnOperator.h"

#include <fstream>
#include <memory>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/io/HiResShot.h"
#include "imaging/kernels/WeightImages.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/WeightImageFunction.h"
#include "scene/annotations/SceneAnnotation.h"

namespace {

// The photo file comes from outside the program (a tablet camera's file whose
// path the user interface hands over): it is refused unless it is a regular
// size and starts like a JPEG stream.
constexpr std::uint64_t kMaxPhotoFileBytes = 64ull << 20;

CVD::Image<CVD::Rgb<unsigned char>>& thumbnailScratch()
{
    static CVD::Image<CVD::Rgb<unsigned char>> scratch;
    return scratch;
}

// Entropy-coded JPEG data never holds 0xFF 0xD9 (a data 0xFF is followed by
// 0x00), so the marker near the end means the stream was written to its end;
// some cameras append a few trailing bytes, hence the window.
bool hasEndOfImageMarker(const unsigned char* bytes, std::size_t length)
{
    constexpr std::size_t kTailWindow = 64 * 1024;
    const std::size_t begin = length > kTailWindow ? length - kTailWindow : 0;
    for (std::size_t i = length - 1; i > begin; --i)
        if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9)
            return true;
    return false;
}

} // namespace

void TarnOperator::loadPhotoFile(JPEGBlob& photo, JPEGBlob* thumbnail)
{
    if (photoPath.empty())
        GS_RAISE_INTERNAL_ERROR("No photo file given", 181);
    std::ifstream in(photoPath, std::ios::binary);
    if (!in)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Could not open the photo file", 182, photoPath);
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 4 || static_cast<std::uint64_t>(length) > kMaxPhotoFileBytes)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Photo file has no acceptable size", 183, std::to_string(length));
    unsigned char header[3] = {};
    in.read(reinterpret_cast<char*>(header), 3);
    if (!in || header[0] != 0xFF || header[1] != 0xD8 || header[2] != 0xFF)
        GS_RAISE_INTERNAL_ERROR("Photo file is not a JPEG stream", 184);
    in.seekg(0, std::ios::beg);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<std::size_t>(length)]);
    in.read(reinterpret_cast<char*>(buffer.get()), length);
    if (in.gcount() != length)
        GS_RAISE_INTERNAL_ERROR("Photo file could not be read whole", 185);
    // A file cut short (a copy still being written, a full card) lacks its
    // end-of-image marker; the decoder would accept its first rows.
    if (!hasEndOfImageMarker(buffer.get(), static_cast<std::size_t>(length)))
        GS_RAISE_INTERNAL_ERROR("Photo file is cut short", 188);
    // adopt reads the header and throws for one it cannot read; the blob owns
    // the buffer from here on either way.
    photo.adopt(buffer.release(), static_cast<std::uint32_t>(length));
    if (thumbnail != nullptr) {
        CVD::Image<CVD::Rgb<unsigned char>> decoded;
        if (!photo.decompress(decoded) || decoded.size().x < 2 || decoded.size().y < 2)
            GS_RAISE_INTERNAL_ERROR("Photo file could not be decoded", 186);
        makeThumbnailImage(decoded, thumbnailScratch());
        thumbnail->compress(thumbnailScratch());
    }
}

namespace {

// The photo as the annotations keep it: the JPEG file's bytes, no thumbnail
// (the photo image provider makes one when asked).
void setJpegPhoto(AnnotationPhotoData& into, const JPEGBlob& photo, int source)
{
    into.setPhoto(reinterpret_cast<const char*>(photo.data()), static_cast<int>(photo.size()), photo.width(),
                  photo.height(), nullptr, 0, 0, 0, 0, L"", "image/jpeg");
    into.source = source;
}

} // namespace

bool TarnOperator::storePhotoJpeg()
{
    JPEGBlob photo;
    loadPhotoFile(photo, nullptr);
    bool stored = false;
    scene_->editAnnotations([&](std::vector<std::shared_ptr<SceneAnnotation>>& annotations) {
        if (annotations.empty())
            return;
        auto* unfinished = dynamic_cast<SceneAnnotationUnfinished*>(annotations.back().get());
        if (unfinished == nullptr)
            return;
        unfinished->photo.clear();
        setJpegPhoto(unfinished->photo, photo, kPhotoSourceTabletCam);
        Tlog::line() << "Photo attached to the last annotation." << std::endl;
        stored = true;
    });
    return stored;
}

namespace {

CVD::Image<CVD::Rgb<unsigned char>> frameColourAtFullSize(const ProcessedRGBDImage& frame,
                                                          engine::TrackingParts& parts)
{
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    GSGlobals& globals = GSGlobals::instance();
    if (colourSmallerThanFormat(frame) &&
        parts.extractHighResColour(frame, colour, std::min(globals.workerThreadCount(), 4), globals.threadPool()))
        return colour;
    // The frame's own colour image when the full-size one cannot be had: a
    // smaller photo rather than an empty one.
    if (frame.mRgbd) {
        const CVD::BasicImage<CVD::Rgb<unsigned char>>& source = frame.mRgbd->mColor;
        colour.resize(source.size());
        for (int y = 0; y < source.size().y; ++y)
            std::copy_n(source.data() + std::ptrdiff_t(y) * source.stride(), source.size().x,
                        colour.data() + std::ptrdiff_t(y) * colour.stride());
    }
    return colour;
}

bool hasPixels(const CVD::Image<CVD::Rgb<unsigned char>>& image)
{
    return image.size().x > 0 && image.size().y > 0;
}

} // namespace

bool TarnOperator::pickAnnotationFromFrame(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth)
{
    const CVD::Image<CVD::Rgb<unsigned char>> colour = frameColourAtFullSize(frame, *parts_);
    if (!hasPixels(colour)) {
        Tlog::line() << "Annotation not placed: the frame has no colour image." << std::endl;
        return false;
    }
    JPEGBlob photo;
    photo.compress(colour);
    return addPhotoAnnotationAtCentre(photo, true, depth);
}

bool TarnOperator::addPhotoAnnotationAtCentre(const JPEGBlob& photo, bool fromFrame,
                                              const CVD::BasicImage<unsigned short>& depth)
{
    const CVD::ImageRef centre(depth.size().x / 2, depth.size().y / 2);
    unsigned d = (depth.size().x > 0 && depth.size().y > 0) ? depth[centre] : 0;
    if (d == 0) {
        CVD::ImageRef found;
        if (pickClosestDepthPixel(depth, centre, found, 0.2f))
            d = depth[found];
    }
    if (d == 0) {
        Tlog::line() << "Annotation not placed: no depth at the image centre." << std::endl;
        return false;
    }
    if (referenceQuince == nullptr) {
        Tlog::line() << "Annotation not placed: no reference key frame." << std::endl;
        return false;
    }
    const CVD::Image<TooN::Vector<2, float>>& map = GSGlobals::instance().cameraHelper().unprojectionMap(1);
    if (map.size().x <= 0 || map.size().y <= 0)
        GS_RAISE_INTERNAL_ERROR("Camera has no unprojection map at level 1", 187);
    const TooN::Vector<2, float> ray = map[CVD::ImageRef(map.size().x / 2, map.size().y / 2)];
    const TooN::SIM3<double> inverse = currentPose.inverse();
    const double s = inverse.get_scale();
    const TooN::Vector<3, double> cameraPoint = TooN::makeVector(s * ray[0] * d, s * ray[1] * d, s * double(d));
    const TooN::Vector<3, double> point =
        inverse.get_rotation() * cameraPoint + inverse.get_translation();

    auto annotation = std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(point));
    setJpegPhoto(annotation->photo, photo, fromFrame ? kPhotoSource3dCam : kPhotoSourceTabletCam);
    // The annotation keeps the view as a rigid pose; the view's scale only
    // stretches the distance to the marked point.
    annotation->cameraPose = TooN::SE3<double>(currentPose.get_rotation(), currentPose.get_translation());
    annotation->cameraPoseDistance = static_cast<float>(s * d);
    annotation->centreDepth = static_cast<float>(d);
    annotation->quinceUid = referenceQuince->mUuid;
    scene_->editAnnotations([&](std::vector<std::shared_ptr<SceneAnnotation>>& annotations) {
        annotations.push_back(annotation);
    });
    Tlog::line() << "Photo annotation placed at depth " << d << " mm." << std::endl;
    return true;
}

bool TarnOperator::addHiResShotFromFrame(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth)
{
    // Everything is built first; the finished shot is appended under the
    // list's write access, so no reader ever sees a shot without a picture.
    const CVD::Image<CVD::Rgb<unsigned char>> colour = frameColourAtFullSize(frame, *parts_);
    if (!hasPixels(colour)) {
        // Reported as a failed shot: the user is told, nothing empty is stored.
        Tlog::line() << "High-resolution shot not taken: the frame has no colour image." << std::endl;
        return false;
    }
    const RadialWeightFunctionFocusDepth focus(depth.size());
    CVD::Image<unsigned char> weights(depth.size());
    CVD::SubImage<unsigned char> weightView = weights;
    CVD::renderWeightImage(focus, weightView, CVD::ImageRef(0, 0), 1, nullptr);
    const float f = CVD::weightedMeanDepth(depth, weights);

    HiResShot shot;
    if (frame.mRawFrame)
        shot.captureTime = frame.mRawFrame->colorTimeUs;
    shot.setFromImage(colour);
    shot.pose = currentPose;
    const BasicCamera& camera = GSGlobals::instance().camera();
    const auto focal = camera.focalLength();
    const float ratio = camera.size.x > 0 ? float(colour.size().x) / float(camera.size.x) : 0.0f;
    shot.fx = focal[0] * ratio;
    shot.fy = focal[1] * ratio;
    shot.focusDistance = f > 0.0f ? f : 1000.0f;
    shot.updateViewCamera();
    scene_->editHiResShots([&](std::vector<HiResShot>& shots) { shots.push_back(std::move(shot)); });
    return true;
}

bool TarnOperator::addHiResShotFromPhoto()
{
    JPEGBlob photo;
    JPEGBlob thumbnail;
    loadPhotoFile(photo, &thumbnail);
    const float f = pyramids.focusDepth;

    HiResShot shot;
    const int width = photo.width();
    const int height = photo.height();
    shot.setImage(std::move(photo));
    shot.setThumbnail(std::move(thumbnail));
    shot.pose = currentPose;
    shot.fx = shot.fy = 0.85f * static_cast<float>(std::max(width, height));
    shot.focusDistance = f > 10.0f ? f : 1000.0f;
    shot.updateViewCamera();
    scene_->editHiResShots([&](std::vector<HiResShot>& shots) { shots.push_back(std::move(shot)); });
    photoPath.clear();
    return true;
}
