#include "tracking/engine/PointRefinement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <TooN/Cholesky.h>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/PackedImage.h"
#include "imaging/kernels/ResidualClassification.h"
#include "imaging/kernels/WeightImages.h"
#include "imaging/pyramids/PyramidResources.h"
#include "platform/HeapSettings.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/optimisation/ItemWindow.h"
#include "scene/optimisation/OptimisationPixels.h"
#include "scene/optimisation/PoSmoothingSolver.h"
#include "scene/optimisation/PointOptimisationSteps.h"
#include "scene/optimisation/QuincePointOptFunctional.h"
#include "sensors/BasicCamera.h"
#include "sensors/WeightImageFunction.h"
#include "scene/AlignmentSettings.h"
#include "scene/MestimatorSettings.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/KeyFrameWork.h"

namespace engine {
namespace {

using CVD::Image;
using CVD::ImageRef;

constexpr int kPasses = 3;
constexpr int kClassificationThresholds[kPasses] = {28, 18, 1};
// Smoothing iterations per pass; the last pass only gathers statistics.
constexpr int kIterationLimits[kPasses] = {8, 8, 0};
// Key-colour pixels (the mark for no colour) are left out of the luminance
// comparison.
constexpr unsigned short kNoLuminance = 0xffff;
// The invalid-depth mask's mark: depth there is dropped when the corrections
// are added.
constexpr unsigned char kInvalidDepth = 1;
// Full-size depth is kept on the CPU only when it has more pixels than this.
constexpr int kFullSizeDepthPixels = 100;

template <typename T>
CVD::SubImage<T> pointStageView(CVD::Image<T>& image)
{
    return CVD::SubImage<T>(image.data(), image.size(), image.stride());
}

template <typename T>
Image<unsigned char> renderedWeights(ImageRef size)
{
    T function(size);
    Image<unsigned char> weights(size);
    CVD::SubImage<unsigned char> out = pointStageView(weights);
    CVD::renderWeightImage(function, out, ImageRef(0, 0), 1, nullptr);
    return weights;
}

// The radial weight images depend on the size alone: each is rendered once
// per size and key frames take copies of it (pixels of their own, which
// later steps may change).
class RadialWeights {
public:
    // Renders the images of `size` unless they are held already.
    void prepare(ImageRef size)
    {
        if (std::none_of(sizes_.begin(), sizes_.end(), [size](ImageRef s) { return s == size; })) {
            sizes_.push_back(size);
            fusion_.push_back(renderedWeights<RadialWeightFunctionFusion>(size));
            levelling_.push_back(renderedWeights<RadialWeightFunctionColorLeveling>(size));
        }
    }
    // A copy of the image of a prepared size.
    Image<unsigned char> fusion(ImageRef size) const { return copyOf(fusion_[index(size)]); }
    // The levelling weights themselves, shared: nothing writes a key frame's
    // levelling weights, which would otherwise be a copy of the same image
    // for every key frame.
    Image<unsigned char> sharedLevelling(ImageRef size) const { return levelling_[index(size)]; }

private:
    std::size_t index(ImageRef size) const
    {
        const auto found = std::find(sizes_.begin(), sizes_.end(), size);
        if (found == sizes_.end())
            GS_RAISE_INTERNAL_ERROR("Radial weights of a size never prepared", 150);
        return static_cast<std::size_t>(found - sizes_.begin());
    }
    static Image<unsigned char> copyOf(const Image<unsigned char>& image)
    {
        Image<unsigned char> copy(image.size());
        for (int y = 0; y < image.size().y; ++y) {
            const unsigned char* row = image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
            std::copy(row, row + image.size().x, copy.data() + static_cast<std::ptrdiff_t>(y) * copy.stride());
        }
        return copy;
    }
    std::vector<ImageRef> sizes_;
    std::vector<Image<unsigned char>> fusion_, levelling_;
};

// The passes weigh a neighbour's pixels by its weight image at the depth's
// size. A freshly scanned key frame keeps its fused weights only as a
// texture: they are read back. Without either, a held key frame weighs all
// pixels fully and a free one takes the fusion's radial weights, as a scan
// read without weights does.
// The texture is read on the calling thread (the one with the GPU context).
// Tells where the weight image came from.
enum class WeightSource : unsigned char { Held, Full, Radial };
WeightSource prepareWeightImage(Quince& q, bool held, const RadialWeights& radial)
{
    const ImageRef size = q.mDepth.size();
    if (q.mWeightImage.size() == size)
        return WeightSource::Held;
    if (q.hasWeightTexture() && q.mSourceCamera &&
        ImageRef(q.mSourceCamera->size.x / 2, q.mSourceCamera->size.y / 2) == size) {
        q.readWeightTextureFromGpu(q.mWeightImage);
        return WeightSource::Held;
    }
    q.mWeightImage = held ? Image<unsigned char>(size, 255) : radial.fusion(size);
    return held ? WeightSource::Full : WeightSource::Radial;
}

// The luminance that the last depth pass's brightness sums compare, from the
// colour alone; touches no other key frame.
void makeLuminance(Quince& q)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.luminance = Image<unsigned short>(size, kNoLuminance);
    if (q.mColor.size() == size)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const CVD::Rgb<unsigned char> c = q.mColor[ImageRef(x, y)];
                images.luminance[ImageRef(x, y)] = scene_optimisation::isKeyColour(c)
                                                       ? kNoLuminance
                                                       : static_cast<unsigned short>((c.red + c.green + c.blue) / 3);
            }
}

// The key frame's own images for the passes; touches no other key frame.
void prepareImages(Quince& q)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.depthCorrection = Image<float>(size, 0.0f);
    images.invalidDepthMask = Image<unsigned char>(size, 0);
    images.colourCorrection.assignShared(nullptr);
    images.luminance.assignShared(nullptr);
    scene_optimisation::markPostProcessingDepthEdges(q);
}

// The images of the colour stage, which the depth passes do not read: the
// colour corrections (cleared) and the levelling weights.
void prepareColourImages(Quince& q, const RadialWeights& radial)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.colourCorrection = Image<TooN::Vector<3, short>>(size, TooN::makeVector<short>(0, 0, 0));
    if (images.colourLevellingWeight.size() != size)
        images.colourLevellingWeight = radial.sharedLevelling(size);
}

// Point neighbours: the optimisation edges' partners when the neighbour-graph
// builder left the list empty (fewer than 8 key frames); one empty box each.
void prepareNeighbours(Quince& q)
{
    QuinceOptimizationState& state = q.optimizationState();
    if (state.pointNeighbours.empty())
        for (const auto& [partner, weight] : state.neighbours)
            state.pointNeighbours.push_back(partner);
    state.neighbourBoxes.clear();
    resizeNeighbourBoxes(state.neighbourBoxes, static_cast<unsigned>(state.neighbours.size()));
}

struct Workspace {
    MestimatorSettings settings;
    AlignmentConfiguration configuration{.mestimatorSettings = &settings};
    QuincePointOptFunctional::BrightnessMatrix U;
    QuincePointOptFunctional::BrightnessVector P;
    const std::map<const Quince*, scene_optimisation::NeighbourSampling>* samplings = nullptr;
    // One smoothing workspace per item thread.
    std::vector<std::unique_ptr<PoSmoothingSolver>> solvers;
    // Each item's brightness sums, added to U and P in item order.
    std::vector<std::vector<QuincePointOptFunctional::BrightnessTerm>> brightnessTerms;

    Workspace(int unknowns, int threads, ImageRef largest) : U(unknowns, unknowns), P(unknowns)
    {
        U = TooN::Zeros;
        P = TooN::Zeros;
        configuration.endLevel = 1;
        configuration.normalThreshold = 0.25f;
        configuration.depthWeighting = 1;
        configuration.depthWeightCap = 0;
        configuration.weightImageMode = 1;
        for (int t = 0; t < threads; ++t)
            solvers.push_back(std::make_unique<PoSmoothingSolver>(largest));
    }

    // Made on the thread that runs it: the allocator is that thread's.
    QuincePointOptFunctional item(Quince& q, int pass, bool colour, KeyFrameImageViews& views, int slot,
                                  std::vector<QuincePointOptFunctional::BrightnessTerm>* terms)
    {
        QuincePointOptFunctional f;
        f.keyFrame = &q;
        f.passIndex = pass;
        f.colourMode = colour;
        f.brightnessStatistics = !colour && pass == kPasses - 1;
        f.iterationLimits = colour ? nullptr : kIterationLimits;
        f.configuration = &configuration;
        f.neighbourViews = &views;
        f.brightnessMatrix = colour ? nullptr : &U;
        f.brightnessRightHandSide = colour ? nullptr : &P;
        f.brightnessTerms = colour ? nullptr : terms;
        f.smoothingSolver = colour ? nullptr : solvers[static_cast<std::size_t>(slot)].get();
        f.neighbourSamplings = samplings;
        f.allocator = GSGlobals::instance().defaultBufferAllocator();
        return f;
    }

    // The brightness sums of the pass, in the order of the items and of
    // their neighbours (the order of a serial run).
    void addBrightnessTerms(const std::vector<Quince*>& items)
    {
        for (std::size_t i = 0; i < items.size() && i < brightnessTerms.size(); ++i) {
            QuincePointOptFunctional f;
            f.keyFrame = items[i];
            f.brightnessMatrix = &U;
            f.brightnessRightHandSide = &P;
            for (const QuincePointOptFunctional::BrightnessTerm& term : brightnessTerms[i])
                f.addBrightnessTerms(*term.neighbour, term.weightSum, term.differenceSum);
        }
        brightnessTerms.clear();
    }
};

// Brightness offsets of the free key frames from U x = P (a little added to
// the diagonal keeps a key frame without pairs solvable).
void applyBrightnessOffsets(Workspace& w, const std::vector<Quince*>& refined)
{
    for (int i = 0; i < w.U.num_rows(); ++i)
        w.U(i, i) += 1e-6;
    const TooN::Cholesky<TooN::Dynamic, double> decomposition(w.U);
    const TooN::Vector<TooN::Dynamic, double> x = decomposition.backsub(w.P);
    for (Quince* q : refined) {
        const int k = q->optimizationState().optimisationIndex;
        if (k >= 0 && k < x.size() && std::isfinite(x[k]))
            q->mPostProcessingImages.colourOffset = static_cast<float>(x[k]);
    }
}

// Whether addDepthCorrection derives the key frame's images again.
bool rederivedAfterCorrection(const Quince& q)
{
    return q.mSensorProperties && q.mCamera && q.mSourceCamera && keyFrameImagesDerivable(q);
}

void releasePassInputs(Quince& q)
{
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.luminance.assignShared(nullptr);
    images.depthEdgeMask.assignShared(nullptr);
    images.depthEdgeZone.assignShared(nullptr);
    images.pixelFlags.assignShared(nullptr);
}

// The depth corrections and the mask of the depth found invalid live from
// the start of the depth passes until they join the depth, which then
// carries them (a cancelled run never adds them); the next run makes them
// anew. The colour corrections stay with the key frame.
void releaseDepthCorrections(Quince& q)
{
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.depthCorrection.assignShared(nullptr);
    images.invalidDepthMask.assignShared(nullptr);
}

// A key frame's invalid-depth mask (0.3 MB at 640 x 480), held deflated (to
// the bit, next to nothing) from its making until it joins the depth: only
// the key frame's own depth-pass items read and write it (each unpacks it,
// and packs it again after it), and it is unpacked one key frame at a time
// where the corrections are added. The depth corrections themselves stay
// unpacked: dense floats once smoothed, they deflate to about 80 % only, at
// a cost of time well above what that saves.
struct PackedMask {
    CVD::PackedImage invalid;

    void pack(Quince& q)
    {
        Image<unsigned char>& mask = q.mPostProcessingImages.invalidDepthMask;
        invalid = CVD::PackedImage::pack(mask);
        mask.assignShared(nullptr);
    }
    void unpackInto(Quince& q) const { q.mPostProcessingImages.invalidDepthMask = invalid.unpack<unsigned char>(); }
};

// Each key frame's colour corrections through the colour stage, deflated
// (to the bit; 1.8 MB a key frame at 640 x 480 unpacked, smooth, packed
// about 0.5 MB): nothing reads a key frame's corrections but its own item,
// which writes them whole, so a key frame holds them unpacked only while its
// item runs. Every key frame holds them unpacked again once the stage ends,
// however it ends (a cancel too), as if they had been held so all along.
class PackedColourCorrections {
public:
    explicit PackedColourCorrections(Scene& scene) : scene_(scene), packed_(scene.mQuinces.size()) {}
    ~PackedColourCorrections()
    {
        try {
            unpackAll(1);
        } catch (...) {
            Tlog::line().markError() << "Post-processing: colour corrections could not be unpacked" << std::endl;
        }
    }
    PackedColourCorrections(const PackedColourCorrections&) = delete;
    PackedColourCorrections& operator=(const PackedColourCorrections&) = delete;

    // Packs key frame k's corrections as prepared (cleared): one packing
    // per size.
    void packCleared(std::size_t k)
    {
        Image<TooN::Vector<3, short>>& image = scene_.mQuinces[k]->mPostProcessingImages.colourCorrection;
        const auto same = std::find_if(cleared_.begin(), cleared_.end(),
                                       [&](const CVD::PackedImage& p) { return p.size() == image.size(); });
        if (same != cleared_.end()) {
            packed_[k] = *same;
        } else {
            cleared_.push_back(CVD::PackedImage::pack(image));
            packed_[k] = cleared_.back();
        }
        image.assignShared(nullptr);
        active_ = true;
    }
    // The key frame's own item writes them: unpacked before it, packed after.
    void unpack(Quince& q, std::size_t k) const
    {
        q.mPostProcessingImages.colourCorrection = packed_[k].unpack<TooN::Vector<3, short>>();
    }
    void pack(Quince& q, std::size_t k)
    {
        Image<TooN::Vector<3, short>>& image = q.mPostProcessingImages.colourCorrection;
        packed_[k] = CVD::PackedImage::pack(image);
        image.assignShared(nullptr);
    }
    std::size_t packedBytes() const
    {
        std::size_t bytes = 0;
        for (const CVD::PackedImage& p : packed_)
            bytes += p.packedBytes();
        return bytes;
    }
    void unpackAll(int threads)
    {
        if (!active_)
            return;
        active_ = false;
        runKeyFrameWork(
            packed_.size(), threads,
            [&](std::size_t k, int) {
                unpack(*scene_.mQuinces[k], k);
                packed_[k].clear();
            },
            [](std::size_t) { return true; });
    }

private:
    Scene& scene_;
    std::vector<CVD::PackedImage> packed_;
    std::vector<CVD::PackedImage> cleared_;
    bool active_ = false;
};

// Every key frame's depth-edge mask and weight image through the point
// stages, deflated (to the bit; 0.3 MB each at 640 x 480, the mask packs to
// next to nothing): they are read by the key frame's own items and, of its
// point neighbours, by their items (the weights) and the samplings made for
// them (the edges), and written by none, so a key frame holds them unpacked
// only for the items at hand (`scene_optimisation::ItemWindow`). The weight
// images are unpacked for every key frame again once the colour stage ends,
// and the edges too when the stages end otherwise (a cancel), as if they had
// been held so all along. A weight image that the stages made themselves,
// the fusion's radial weights or full weights, is not packed but made again.
class PackedPassImages {
public:
    PackedPassImages(Scene& scene, const RadialWeights& radial, std::vector<WeightSource> sources)
        : scene_(scene), radial_(radial), sources_(std::move(sources)), edges_(scene.mQuinces.size()),
          weights_(scene.mQuinces.size()), weightSizes_(scene.mQuinces.size()), packed_(scene.mQuinces.size(), 0)
    {
    }
    ~PackedPassImages()
    {
        try {
            unpackAll(true, 1);
        } catch (...) {
            Tlog::line().markError() << "Post-processing: depth edges and weights could not be unpacked" << std::endl;
        }
    }
    PackedPassImages(const PackedPassImages&) = delete;
    PackedPassImages& operator=(const PackedPassImages&) = delete;

    // Packs key frame k's edges and weight image as prepared.
    void pack(std::size_t k)
    {
        Quince& q = *scene_.mQuinces[k];
        edges_[k] = CVD::PackedImage::pack(q.mPostProcessingImages.depthEdgeMask);
        weightSizes_[k] = q.mWeightImage.size();
        if (sources_[k] == WeightSource::Held)
            weights_[k] = CVD::PackedImage::pack(q.mWeightImage);
        packed_[k] = 1;
        release(k);
    }
    void unpack(std::size_t k)
    {
        Quince& q = *scene_.mQuinces[k];
        q.mPostProcessingImages.depthEdgeMask = edges_[k].unpack<unsigned char>();
        unpackWeights(q, k);
    }
    void release(std::size_t k)
    {
        Quince& q = *scene_.mQuinces[k];
        q.mPostProcessingImages.depthEdgeMask.assignShared(nullptr);
        q.mWeightImage.assignShared(nullptr);
    }
    // Holds them unpacked for the items at hand, each item reading the key
    // frames `needs` names for it.
    scene_optimisation::ItemWindow itemsAtHand(const std::vector<std::vector<std::size_t>>& needs)
    {
        return scene_optimisation::ItemWindow(
            needs, scene_.mQuinces.size(), [this](std::size_t k, int) { unpack(k); },
            [this](std::size_t k) { release(k); });
    }
    // The weight images (and the edges when `withEdges`) unpacked again for
    // every key frame; the packed images are given back.
    void unpackAll(bool withEdges, int threads)
    {
        if (!active())
            return;
        runKeyFrameWork(
            weights_.size(), threads,
            [&](std::size_t k, int) {
                if (packed_[k] == 0)
                    return;
                if (withEdges)
                    unpack(k);
                else
                    unpackWeights(*scene_.mQuinces[k], k);
                edges_[k].clear();
                weights_[k].clear();
                packed_[k] = 0;
            },
            [](std::size_t) { return true; });
    }
    std::size_t packedBytes() const
    {
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < edges_.size(); ++k)
            bytes += edges_[k].packedBytes() + weights_[k].packedBytes();
        return bytes;
    }

private:
    bool active() const
    {
        return std::any_of(packed_.begin(), packed_.end(), [](unsigned char p) { return p != 0; });
    }
    void unpackWeights(Quince& q, std::size_t k) const
    {
        switch (sources_[k]) {
        case WeightSource::Held:
            q.mWeightImage = weights_[k].unpack<unsigned char>();
            break;
        case WeightSource::Full:
            q.mWeightImage = Image<unsigned char>(weightSizes_[k], 255);
            break;
        case WeightSource::Radial:
            q.mWeightImage = radial_.fusion(weightSizes_[k]);
            break;
        }
    }
    Scene& scene_;
    const RadialWeights& radial_;
    std::vector<WeightSource> sources_;
    std::vector<CVD::PackedImage> edges_, weights_;
    std::vector<ImageRef> weightSizes_;
    // One byte per key frame: 1 while its images are held packed.
    std::vector<unsigned char> packed_;
};

// The corrections (at the depth's size) join the key frame's depth: its
// half-size depth and its full-size depth (twice as fine) on the CPU, then
// the derived images follow the new depth. Pixels the passes found invalid
// lose their depth. Touches no other key frame and no GPU object.
void addDepthCorrection(Quince& q, PyramidResources* work, bool ownWorkspace)
{
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    const CVD::SubImage<float> offsets = pointStageView(images.depthCorrection);
    const CVD::SubImage<unsigned char> invalid = pointStageView(images.invalidDepthMask);
    const auto add = [&](CVD::Image<unsigned short>& depth, unsigned char shift) {
        CVD::SubImage<unsigned short> view = pointStageView(depth);
        CVD::applyDepthOffsetField(offsets, invalid, kInvalidDepth, shift, view, 1, nullptr, ImageRef(0, 0));
    };
    add(q.mDepth, 0);
    const ImageRef fullSize(2 * q.mDepth.size().x, 2 * q.mDepth.size().y);
    if (q.mFullResDepth.size().x * q.mFullResDepth.size().y > kFullSizeDepthPixels) {
        if (q.mFullResDepth.size() == fullSize)
            add(q.mFullResDepth, 1);
        else
            Tlog::line().markError() << "Post-processing: full-size depth of " << q.mFullResDepth.size().x << " x "
                                     << q.mFullResDepth.size().y << " is not twice the depth; left as it is"
                                     << std::endl;
    }
    if (work == nullptr || !q.mSensorProperties || !q.mCamera || !q.mSourceCamera)
        return;
    // The depth is corrected by now; derived images that cannot be rebuilt
    // (a key frame too small for them) stay as they were, which is logged.
    try {
        if (ownWorkspace)
            rederiveKeyFrameImagesInOwnWorkspace(q, *work);
        else
            rederiveKeyFrameImages(q, *work, false, 1.0f);
        // A key frame that tracking made without the camera-size level ends
        // as it was made: whoever reads that level next derives it again
        // from this depth, to the same bytes.
        if (trackingLeavesOutLevelOne(q))
            q.releaseLevelImages(1);
    } catch (const GSInternalException& e) {
        Tlog::line().markError() << "Post-processing: a refined key frame keeps its derived images: " << e.what()
                                 << std::endl;
    }
}

// The same corrections for the full-size depth on the GPU, where the meshes
// and exports take it from: on the calling thread, the one with the context.
void addDepthCorrectionOnGpu(Quince& q, const PackedMask& mask)
{
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    const ImageRef fullSize(2 * q.mDepth.size().x, 2 * q.mDepth.size().y);
    if (q.hasFusedDepthTexture(0) && q.mSourceCamera && q.mSourceCamera->size == fullSize) {
        mask.unpackInto(q);
        Image<unsigned short> full(fullSize);
        q.readFusedDepthTextureFromGpu(full, 0);
        CVD::SubImage<unsigned short> view = pointStageView(full);
        CVD::applyDepthOffsetField(pointStageView(images.depthCorrection), pointStageView(images.invalidDepthMask),
                                   kInvalidDepth, 1, view, 1, nullptr, ImageRef(0, 0));
        q.uploadFusedDepthTexture(full, true);
    }
    // Added both on the CPU and here: given back at once, before the colour
    // corrections are unpacked.
    releaseDepthCorrections(q);
    q.mNeedsRedraw = true;
}

} // namespace

std::size_t pointStageImageBytes(const Quince& keyFrame)
{
    if (keyFrame.mSourceCameraHelper == nullptr)
        return 0;
    const QuincePostProcessingImages& images = keyFrame.mPostProcessingImages;
    const ImageRef size = keyFrame.mDepth.size();
    // What the stages hold for every key frame at once, at their highest, of
    // what prepareImages, prepareColourImages and prepareWeightImage make, by
    // element size. The invalid-depth mask and the depth-edge zone are held
    // packed but while the key frame's own items run, the depth edges and
    // weight image but for the items at hand, the colour corrections but
    // while its colour item runs and once the colour stage has ended (when
    // the depth corrections are given back and the weight images unpacked
    // again), the luminance only for the last depth pass's items at hand:
    // the highest is the end, where every key frame holds its colour
    // corrections and weight image, or the depth passes and the colour
    // stage, with the depth corrections (the packed images are left out).
    const std::size_t passes = sizeof(*images.depthCorrection.data());
    std::size_t perPixel = std::max(passes, sizeof(*images.colourCorrection.data()));
    if (keyFrame.mWeightImage.size() != size)
        perPixel += sizeof(*keyFrame.mWeightImage.data());
    return static_cast<std::size_t>(std::max(size.x, 0)) * static_cast<std::size_t>(std::max(size.y, 0)) * perPixel;
}

bool refineKeyFramePoints(Scene& scene, const PointRefinementRequest& request)
{
    // The passes warp key frames into each other: each needs its depth and
    // its camera's helper. A scene without them keeps its depth and colours.
    const bool imagesPresent = std::all_of(scene.mQuinces.begin(), scene.mQuinces.end(), [](const Quince* q) {
        return q->mSourceCameraHelper != nullptr && q->mDepth.size().x > 0 && q->mDepth.size().y > 0;
    });
    if (!imagesPresent) {
        Tlog::line().markError() << "Post-processing: key frames without depth or camera helper; depth refinement "
                                    "and colour levelling skipped"
                                 << std::endl;
        return !request.step || (request.step(false, 1.0f) && request.step(true, 1.0f));
    }
    const auto threadsFor = [&request](std::size_t items) {
        return request.threads > 0 ? static_cast<int>(std::clamp<std::size_t>(items, 1, request.threads))
                                   : keyFrameWorkThreads(items);
    };
    std::vector<Quince*> refined;
    // Each refined key frame's index in the scene.
    std::vector<std::size_t> refinedIndex;
    ImageRef largest(0, 0);
    int unknowns = 0;
    RadialWeights radial;
    std::vector<WeightSource> weightSources;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        Quince& q = *scene.mQuinces[k];
        const bool held = q.mFixed || static_cast<int>(k) < request.fixedBelow;
        QuinceOptimizationState& state = q.optimizationState();
        state.fixed = held;
        state.optimisationIndex = held ? -1 : unknowns++;
        radial.prepare(q.mDepth.size());
        weightSources.push_back(prepareWeightImage(q, held, radial));
        prepareNeighbours(q);
        largest = ImageRef(std::max(largest.x, q.mDepth.size().x), std::max(largest.y, q.mDepth.size().y));
        if (!held && !state.pointNeighbours.empty()) {
            refined.push_back(&q);
            refinedIndex.push_back(k);
        }
    }
    // A refined key frame's derived images are made again from its corrected
    // depth at the end. The passes read its depth of record and normals, not
    // the packed level of the depth's size that the pose stage aligned at
    // (about 5 MB a key frame at 640 x 480): it is given back until then.
    if (request.work != nullptr)
        for (Quince* q : refined)
            if (rederivedAfterCorrection(*q) && q->mPackedDgm[1].size() == q->mDepth.size())
                q->releasePackedLevel(1);
    // However the stages end, every key frame gives its depth corrections
    // back: they are about 1.5 MB a key frame at 640 x 480.
    struct DepthCorrectionsGivenBack {
        Scene& scene;
        ~DepthCorrectionsGivenBack()
        {
            for (Quince* q : scene.mQuinces)
                releaseDepthCorrections(*q);
        }
    } depthCorrectionsGivenBack{scene};
    // Each key frame's own images and normals, side by side (the calling
    // thread is not stopped by a cancel here: the step is short).
    std::vector<unsigned char> normalsMadeFromDepth = request.normalsMadeFromDepth;
    normalsMadeFromDepth.resize(scene.mQuinces.size(), 0);
    // A key frame's invalid-depth mask is read and written only by its own
    // items: it is held packed but while those run (a key frame that is not
    // refined has no corrections to add).
    std::vector<PackedMask> packedMasks(refined.size());
    // So is its depth-edge zone, which only its own items read (the edges
    // themselves its neighbours' samplings read too); made once, it is
    // unpacked for each of them and given back after.
    std::vector<CVD::PackedImage> packedZones(refined.size());
    const auto unpackZone = [&](std::size_t i) {
        refined[i]->mPostProcessingImages.depthEdgeZone = packedZones[i].unpack<unsigned char>();
    };
    const auto releaseZone = [&](std::size_t i) { refined[i]->mPostProcessingImages.depthEdgeZone.assignShared(nullptr); };
    PackedPassImages packedPass(scene, radial, std::move(weightSources));
    std::vector<std::ptrdiff_t> refinedAt(scene.mQuinces.size(), -1);
    for (std::size_t i = 0; i < refined.size(); ++i)
        refinedAt[refinedIndex[i]] = static_cast<std::ptrdiff_t>(i);
    runKeyFrameWork(
        scene.mQuinces.size(), threadsFor(scene.mQuinces.size()),
        [&](std::size_t k, int) {
            Quince& q = *scene.mQuinces[k];
            prepareImages(q);
            if (refinedAt[k] >= 0) {
                packedMasks[static_cast<std::size_t>(refinedAt[k])].pack(q);
                packedZones[static_cast<std::size_t>(refinedAt[k])] =
                    CVD::PackedImage::pack(q.mPostProcessingImages.depthEdgeZone);
            } else {
                releaseDepthCorrections(q);
            }
            q.mPostProcessingImages.depthEdgeZone.assignShared(nullptr);
            if (q.mNormalPyramid[1].size() != q.mDepth.size()) {
                q.computeNormalPyramid(q.mSourceCameraHelper, 1, true, *GSGlobals::instance().defaultBufferAllocator(),
                                       nullptr);
                normalsMadeFromDepth[k] = 1;
            }
            packedPass.pack(k);
        },
        [](std::size_t) { return true; });
    const int threads = threadsFor(refined.size());
    Workspace w(std::max(unknowns, 1), threads, largest);
    Tlog::line() << "Post-processing: refining the depth of " << refined.size() << " key frames; their depth edges "
                 << "and weight images packed to " << packedPass.packedBytes() << " bytes" << std::endl;

    // The cancel is read after every key frame's work item (the calling
    // thread's, with items in parallel).
    const auto itemsDone = [&](bool colourStage, int pass, int passes, std::size_t finished) {
        const float share = (static_cast<float>(pass) + static_cast<float>(finished) / refined.size()) / passes;
        return !request.step || request.step(colourStage, share);
    };
    // The point neighbours' sampling images. A neighbour's sampling depends
    // on its depth and depth edges alone, which the passes leave as they are:
    // each pass and the colour stage make each for the items at hand, when
    // the first item that reads it starts, and give it back after the last
    // one. Held for every key frame at once the samplings would add about
    // 1.8 MB a key frame at 640 x 480 to the run's peak. Every neighbour has
    // its entry from the start: the items look them up while others are
    // filled and emptied.
    std::map<const Quince*, scene_optimisation::NeighbourSampling> samplings;
    std::vector<Quince*> sampled;
    std::vector<std::vector<std::size_t>> samplingNeeds(refined.size());
    {
        std::map<const Quince*, std::size_t> sampledIndex;
        for (std::size_t i = 0; i < refined.size(); ++i)
            for (Quince* neighbour : refined[i]->optimizationState().pointNeighbours) {
                const auto [entry, added] = sampledIndex.try_emplace(neighbour, sampled.size());
                if (added) {
                    sampled.push_back(neighbour);
                    samplings.try_emplace(neighbour);
                }
                samplingNeeds[i].push_back(entry->second);
            }
    }
    const auto makeSampling = [&](std::size_t r, bool colourMode) {
        samplings.at(sampled[r]) = scene_optimisation::neighbourSampling(
            *sampled[r], w.configuration.endLevel, colourMode, GSGlobals::instance().defaultBufferAllocator());
    };
    w.samplings = &samplings;
    // The luminance (0.6 MB a key frame at 640 x 480) serves only the last
    // pass's brightness sums, which read it of each item and its point
    // neighbours: it is made for the items at hand, from the colour, and
    // given back after the last item that reads it. The packed edges and
    // weight images are unpacked for the same key frames, in every pass and
    // in the colour stage.
    std::vector<std::vector<std::size_t>> readNeeds(refined.size());
    {
        std::map<const Quince*, std::size_t> sceneIndex;
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
            sceneIndex.emplace(scene.mQuinces[k], k);
        for (std::size_t i = 0; i < refined.size(); ++i) {
            readNeeds[i].push_back(refinedIndex[i]);
            for (const Quince* neighbour : refined[i]->optimizationState().pointNeighbours)
                if (const auto found = sceneIndex.find(neighbour); found != sceneIndex.end())
                    readNeeds[i].push_back(found->second);
        }
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        w.configuration.classifyDepthThreshold = kClassificationThresholds[pass];
        w.configuration.skipResidualAnalysis = pass == kPasses - 1 ? 1 : 0;
        w.brightnessTerms.assign(refined.size(), {});
        scene_optimisation::ItemWindow passImages = packedPass.itemsAtHand(readNeeds);
        scene_optimisation::ItemWindow window(
            samplingNeeds, sampled.size(), [&](std::size_t r, int) { makeSampling(r, false); },
            [&](std::size_t r) { samplings.at(sampled[r]) = scene_optimisation::NeighbourSampling{}; });
        const bool lastPass = pass == kPasses - 1;
        scene_optimisation::ItemWindow luminance(
            lastPass ? readNeeds : std::vector<std::vector<std::size_t>>(refined.size()), scene.mQuinces.size(),
            [&](std::size_t k, int) { makeLuminance(*scene.mQuinces[k]); },
            [&](std::size_t k) { scene.mQuinces[k]->mPostProcessingImages.luminance.assignShared(nullptr); });
        const bool finished = runKeyFrameWork(
            refined.size(), threads,
            [&](std::size_t i, int slot) {
                passImages.enter(i, slot);
                luminance.enter(i, slot);
                window.enter(i, slot);
                packedMasks[i].unpackInto(*refined[i]);
                unpackZone(i);
                KeyFrameImageViews views;
                w.item(*refined[i], pass, false, views, slot, &w.brightnessTerms[i]).run();
                packedMasks[i].pack(*refined[i]);
                releaseZone(i);
                // Each item makes its key frame's pixel flags anew and alone reads them.
                refined[i]->mPostProcessingImages.pixelFlags.assignShared(nullptr);
                window.leave(i);
                luminance.leave(i);
                passImages.leave(i);
            },
            [&](std::size_t done) { return itemsDone(false, pass, kPasses, done); });
        if (!finished)
            return false;
        w.addBrightnessTerms(refined);
    }
    applyBrightnessOffsets(w, refined);
    // The colour stage warps the depth as it was before the corrections and
    // reads neither them nor the mask: the mask stays packed until they join
    // the depth.
    for (auto& [neighbour, sampling] : samplings)
        sampling = scene_optimisation::NeighbourSampling{};
    // The luminance serves only the last depth pass's brightness sums.
    for (Quince* q : scene.mQuinces)
        q->mPostProcessingImages.luminance.assignShared(nullptr);
    const bool colourPresent = std::all_of(scene.mQuinces.begin(), scene.mQuinces.end(),
                                           [](const Quince* q) { return q->mColor.size() == q->mDepth.size(); });
    // The colour stage reads the normals of the depth's size (0.9 MB a key
    // frame at 640 x 480) only of each item and its point neighbours, while
    // every key frame holds the colour corrections: those normals are given
    // back now, made for the items at hand and again for every key frame
    // once the stage ends, from the same depth (the corrections join it only
    // after that), so that they end as the same bytes (unless the caller
    // gives them back at its end anyway). Only normals that this run made
    // from that depth are so given back: others may have been made
    // otherwise.
    const bool colourStage = request.colourLeveling && colourPresent;
    std::vector<std::size_t> normalsOnDemand;
    if (colourStage)
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
            Quince& q = *scene.mQuinces[k];
            if (normalsMadeFromDepth[k] != 0 && q.mNormalPyramid[1].size() == q.mDepth.size()) {
                q.mNormalPyramid[1].assignShared(nullptr);
                normalsOnDemand.push_back(k);
            }
        }
    if (colourStage)
        Tlog::line() << "Post-processing: the colour stage makes the normals of " << normalsOnDemand.size() << " of "
                     << scene.mQuinces.size() << " key frames for the items at hand" << std::endl;
    const auto makeNormals = [&scene](std::size_t k) {
        Quince& q = *scene.mQuinces[k];
        q.computeFirstNormalLevel(*q.mSourceCameraHelper, 1, true, *GSGlobals::instance().defaultBufferAllocator(),
                                  nullptr);
    };
    const auto normalsBack = [&] {
        if (!request.normalsKeptAfter)
            return;
        runKeyFrameWork(
            normalsOnDemand.size(), threadsFor(normalsOnDemand.size()),
            [&](std::size_t i, int) {
                if (scene.mQuinces[normalsOnDemand[i]]->mNormalPyramid[1].size().x == 0)
                    makeNormals(normalsOnDemand[i]);
            },
            [](std::size_t) { return true; });
    };
    // What the depth passes gave back lies in holes the colour stage's
    // larger images do not fit: handed back to the system, it is not kept
    // beside them.
    platform::returnFreeHeapToSystem();
    // The colour stage's images, made only now: the depth passes do not read
    // them. Through the stage the colour corrections are held packed, each
    // unpacked only while its key frame's item runs.
    PackedColourCorrections packedColour(scene);
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        prepareColourImages(*scene.mQuinces[k], radial);
        if (colourStage)
            packedColour.packCleared(k);
    }
    if (request.colourLeveling && !colourPresent)
        Tlog::line().markError() << "Post-processing: key frames without colour of their depth's size; colour "
                                    "levelling skipped"
                                 << std::endl;
    if (colourStage) {
        w.configuration.skipResidualAnalysis = 0;
        std::vector<std::vector<std::size_t>> normalNeeds(refined.size());
        {
            std::map<const Quince*, std::size_t> onDemand;
            for (const std::size_t k : normalsOnDemand)
                onDemand.emplace(scene.mQuinces[k], k);
            const auto need = [&](std::size_t i, const Quince* q) {
                if (const auto found = onDemand.find(q); found != onDemand.end())
                    normalNeeds[i].push_back(found->second);
            };
            for (std::size_t i = 0; i < refined.size(); ++i) {
                need(i, refined[i]);
                for (const Quince* neighbour : refined[i]->optimizationState().pointNeighbours)
                    need(i, neighbour);
            }
        }
        bool finished = false;
        {
            scene_optimisation::ItemWindow passImages = packedPass.itemsAtHand(readNeeds);
            scene_optimisation::ItemWindow window(
                samplingNeeds, sampled.size(), [&](std::size_t r, int) { makeSampling(r, true); },
                [&](std::size_t r) { samplings.at(sampled[r]) = scene_optimisation::NeighbourSampling{}; });
            scene_optimisation::ItemWindow normals(
                normalNeeds, scene.mQuinces.size(), [&](std::size_t k, int) { makeNormals(k); },
                [&scene](std::size_t k) { scene.mQuinces[k]->mNormalPyramid[1].assignShared(nullptr); });
            finished = runKeyFrameWork(
                refined.size(), threads,
                [&](std::size_t i, int slot) {
                    passImages.enter(i, slot);
                    normals.enter(i, slot);
                    window.enter(i, slot);
                    packedColour.unpack(*refined[i], refinedIndex[i]);
                    unpackZone(i);
                    KeyFrameImageViews views;
                    w.item(*refined[i], 0, true, views, slot, nullptr).run();
                    packedColour.pack(*refined[i], refinedIndex[i]);
                    releaseZone(i);
                    // Each item makes its key frame's pixel flags anew and alone reads them.
                    refined[i]->mPostProcessingImages.pixelFlags.assignShared(nullptr);
                    window.leave(i);
                    normals.leave(i);
                    passImages.leave(i);
                },
                [&](std::size_t done) { return itemsDone(true, 0, 1, done); });
        }
        if (!finished) {
            normalsBack();
            return false;
        }
        Tlog::line() << "Post-processing: the colour corrections of " << scene.mQuinces.size()
                     << " key frames packed to " << packedColour.packedBytes() << " bytes" << std::endl;
    }
    w.samplings = nullptr;
    samplings.clear();
    // The weight images stay with the key frames (the end's derivations read
    // them); the edges, like all that the passes compared (luminance, pixel
    // flags), are made anew by every run: only the corrections stay.
    packedPass.unpackAll(false, threadsFor(scene.mQuinces.size()));
    for (Quince* q : scene.mQuinces)
        releasePassInputs(*q);
    platform::returnFreeHeapToSystem();
    normalsBack();
    // Last: the depth itself, each key frame's mask unpacked only while the
    // corrections are added.
    // Side by side, each thread with a pyramid workspace of its own; the
    // last key frame on the calling thread with the caller's workspace, which
    // so ends as a serial run leaves it.
    if (!refined.empty()) {
        const std::size_t before = refined.size() - 1;
        const int correctionThreads = threadsFor(before);
        std::vector<std::unique_ptr<PyramidResources>> workspaces;
        for (int t = 0; t < correctionThreads; ++t)
            workspaces.push_back(request.work != nullptr ? std::make_unique<PyramidResources>() : nullptr);
        runKeyFrameWork(
            before, correctionThreads,
            [&](std::size_t i, int slot) {
                packedMasks[i].unpackInto(*refined[i]);
                addDepthCorrection(*refined[i], workspaces[static_cast<std::size_t>(slot)].get(), true);
                refined[i]->mPostProcessingImages.invalidDepthMask.assignShared(nullptr);
            },
            [](std::size_t) { return true; });
        packedMasks.back().unpackInto(*refined.back());
        addDepthCorrection(*refined.back(), request.work, false);
        refined.back()->mPostProcessingImages.invalidDepthMask.assignShared(nullptr);
    }
    for (std::size_t i = 0; i < refined.size(); ++i)
        addDepthCorrectionOnGpu(*refined[i], packedMasks[i]);
    packedMasks.clear();
    for (Quince* q : scene.mQuinces)
        releaseDepthCorrections(*q);
    // The depth corrections and the derivations' work images, given back,
    // leave holes that the larger colour corrections do not fit: handed back
    // to the system, they are not kept beside them.
    platform::returnFreeHeapToSystem();
    // The colour corrections, unpacked, stay with the key frames.
    packedColour.unpackAll(threadsFor(scene.mQuinces.size()));
    return true;
}

} // namespace engine
