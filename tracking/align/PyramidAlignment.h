#pragma once

// Coarse-to-fine Gauss-Newton alignment of a frame (or several frames) to a
// key frame over the image pyramid: per level and iteration one evaluation per
// frame, balancing of the photometric and geometric systems, a solve for the
// pose increment and the pose update.

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <vector>

#include "core/GSFunctional.h"
#include "imaging/Image.h"
#include "scene/AlignmentViews.h"
#include "tracking/align/AlignmentEvaluation.h"

class BufferAllocator;
class ThreadPool;

struct AlignmentResult {
    AlignmentSystem system;
    AlignmentStatistics statistics;
    std::uint8_t resultFlag = 0;
    TooN::SIM3<double> pose;
    TooN::SIM3<double> inversePose;
    TooN::Vector<7, double> vectorA = TooN::Zeros;
    TooN::Vector<7, double> vectorB = TooN::Zeros;
};

namespace rgbdAlign {

// (camera width >> level, camera height >> level).
CVD::ImageRef levelSize(const BasicCameraHelper& helper, int level);

// The frame's level: views of its images, or images unpacked from its packed
// texels into the three scratch images (which must then have the packed
// level's size). The unprojection map is the helper's own where it keeps one,
// else filled into `unprojection`, which must have the level size.
ReferenceLevel buildReferenceLevel(const ReferencePyramidSet& set, int level,
                                   CVD::SubImage<TooN::Vector<2, float>>* unprojection,
                                   CVD::SubImage<unsigned short>* intensityScratch,
                                   CVD::SubImage<unsigned short>* depthScratch,
                                   CVD::SubImage<unsigned char>* byteScratch);
MovingLevel buildMovingLevel(const MovingPyramidSet& set, int level);

class SingleAlignmentFunctional : public GSFunctional {
public:
    SingleAlignmentFunctional(const MovingPyramidSet& moving, const ReferencePyramidSet& reference,
                              const TooN::SIM3<double>& startPose, const AlignmentConfiguration& configuration,
                              BufferAllocator* allocator, AlignmentResult* result, ThreadPool* pool,
                              float* rowBuffer = nullptr, float* rowCopy = nullptr,
                              CVD::SubImage<int>* residualImage = nullptr,
                              CVD::SubImage<unsigned char>* weightImage = nullptr);
    void run() override;

    // One evaluation for two passes: with the configuration's single
    // evaluation (one level, one iteration, 6 parameters, no row buffers) the
    // job also gives `second` the result of the same job in update mode 4
    // whose fixed weights are this pass's balance factors, and `cross` the
    // cross products of the two passes' rows. Both results are those of the
    // two jobs run one after the other. Only for a job without a pool.
    void alsoRunModeFour(AlignmentResult* second, helpers::RowCrossProducts* cross);

private:
    MovingPyramidSet moving;
    ReferencePyramidSet reference;
    TooN::SIM3<double> startPose;
    AlignmentConfiguration configuration;
    BufferAllocator* scratch;
    AlignmentResult* result;
    float* rowBuffer;
    float* rowCopy;
    CVD::SubImage<int>* residualImage;
    CVD::SubImage<unsigned char>* weightImage;
    AlignmentResult* secondResult = nullptr;
    helpers::RowCrossProducts* secondCross = nullptr;
};

class MultiAlignmentFunctional : public GSFunctional {
public:
    MultiAlignmentFunctional(std::vector<ReferencePyramidSet>* references, const MovingPyramidSet& moving,
                             const std::vector<TooN::SIM3<double>>* startPoses,
                             const AlignmentConfiguration& configuration, int twoViewMode, BufferAllocator* allocator,
                             AlignmentResult* result, CVD::SubImage<unsigned char>* weightImage, ThreadPool* pool);
    void run() override;

private:
    std::vector<ReferencePyramidSet>* references;
    MovingPyramidSet moving;
    const std::vector<TooN::SIM3<double>>* startPoses;
    AlignmentConfiguration configuration;
    int twoViewMode;
    BufferAllocator* scratch;
    AlignmentResult* result;
    CVD::SubImage<unsigned char>* weightImage;
};

} // namespace rgbdAlign
