// The pose-graph solve of the scene optimisation: Gauss-Newton steps on one
// dense system with 6 unknowns per free key frame (translation, rotation).
// Terms: the measured relative poses of the optimisation edges, the control
// targets by mode, AprilTag loop closures, plane directions and the dense
// alignment of every edge's two key frames at one pyramid level (installed by
// the tracking layer: optimization_terms::setSingleAlignmentFunctional). The
// solve writes only the key frames' optimised poses; their poses proper are
// put back when it leaves, so that callers adopt the result explicitly.

#include "scene/optimisation/PoseGraphSolve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/InternalError.h"
#include "core/ProgressHandler.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "core/Tlog.h"
#include "platform/UsableCores.h"
#include "scene/OptimizationTerms.h"
#include "scene/PoseSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/TrackingHooks.h"
#include "scene/optimisation/ItemWindow.h"
#include "scene/optimisation/TargetDistanceTerms.h"

namespace {

// The relative-pose residual compares four points: the origin and one at
// this distance on each axis, millimetres (a room-scale lever arm).
constexpr float kRelativePoseAxisLength = 500.0f;
// A direction residual is unitless: this weight makes a milliradian count
// about as much as a millimetre.
constexpr double kDirectionWeight = 1.0e6;
constexpr double kControlTargetWeight = 1.0;
constexpr double kTargetTermWeight = 1.0;
constexpr double kDamping = 2.0e-7;

TooN::SE3<double> rigid(const TooN::SIM3<double>& pose)
{
    return TooN::SE3<double>(pose.get_rotation(), pose.get_translation());
}

bool heldFixed(const Quince& quince, int index, const PoseGraphInputs& inputs)
{
    return quince.mFixed || index < inputs.fixedBelow;
}

// Block indices: -1 for held key frames, a running count otherwise. Without
// any held key frame the first one is held: the solve corrects the shape of
// the scan and must not move it as a whole (the target terms of a transform
// that is off by a rotation would otherwise turn the whole scan along).
int assignBlocks(Scene& scene, const PoseGraphInputs& inputs)
{
    bool anyHeld = false;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
        anyHeld = anyHeld || heldFixed(*scene.mQuinces[k], static_cast<int>(k), inputs);
    int blocks = 0;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        const bool held = heldFixed(*scene.mQuinces[k], static_cast<int>(k), inputs) || (k == 0 && !anyHeld);
        scene.mQuinces[k]->optimizationState().blockIndex = held ? -1 : blocks++;
    }
    return blocks;
}

std::vector<ControlTarget> termTargets(const PoseGraphInputs& inputs)
{
    std::vector<ControlTarget> targets;
    targets.reserve(inputs.controlTargets.size());
    for (const PoseGraphControlTarget& t : inputs.controlTargets)
        targets.push_back(ControlTarget{t.position, t.isReal});
    return targets;
}

bool directionSet(const TooN::Vector<3, float>& d) { return d * d > 0.0f; }

// The dense term aligns the key frames' packed pyramids; a key frame without
// them (made from observations only) takes no dense term.
bool hasDenseAlignmentPyramids(const Quince& q)
{
    return std::any_of(q.mPackedDgm.begin(), q.mPackedDgm.end(),
                       [](const auto& level) { return level.size().x > 0 && level.size().y > 0; });
}

// The dense terms of one key frame A with its optimisation partners. A's
// alignment state is written by every pair of A, so one job holds all of them.
struct DenseTermJob {
    Quince* keyFrame = nullptr;
    std::vector<Quince*> partners;
};

// Each key frame's scene index, for looking partners up by pointer.
std::unordered_map<const Quince*, std::size_t> sceneIndices(const Scene& scene)
{
    std::unordered_map<const Quince*, std::size_t> indices;
    indices.reserve(scene.mQuinces.size());
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
        indices.emplace(scene.mQuinces[k], k);
    return indices;
}

// Per key frame, the later key frames of the scene that it or they list as
// an optimisation partner, ascending and each once. Read off the edge lists,
// so a long scan whose key frames have a few partners each costs as many
// look-ups as it has edges, not the square of its key frames.
std::vector<std::vector<std::size_t>> laterOptimisationPartners(const Scene& scene)
{
    const std::unordered_map<const Quince*, std::size_t> indices = sceneIndices(scene);
    std::vector<std::vector<std::size_t>> later(scene.mQuinces.size());
    for (std::size_t i = 0; i < scene.mQuinces.size(); ++i)
        for (const auto& edge : scene.mQuinces[i]->optimizationState().neighbours) {
            const auto partner = indices.find(edge.first);
            if (partner == indices.end() || partner->second == i)
                continue;
            const std::size_t j = partner->second;
            later[std::min(i, j)].push_back(std::max(i, j));
        }
    for (std::vector<std::size_t>& partners : later) {
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
    }
    return later;
}

// One dense term per optimisation edge, whichever of its two key frames lists
// it: the tracking graph lists its edges on both sides, the overlap links only
// on the later key frame. A pair evaluated from both ends counted twice, and
// its two evaluations settle at slightly different poses, so the solve crept
// between them in short steps. The earlier key frame is the reference view (as
// when the tracker made the later one against it): with the later one as the
// reference the looped scans' key frames settled several times further from
// their true poses. The pairs come in the order of the scene (by the earlier
// key frame, then the later): the solve adds their terms in that order.
std::vector<DenseTermJob> denseTermJobs(const Scene& scene)
{
    std::vector<DenseTermJob> jobs;
    const std::vector<std::vector<std::size_t>> later = laterOptimisationPartners(scene);
    for (std::size_t i = 0; i < scene.mQuinces.size(); ++i) {
        Quince* a = scene.mQuinces[i];
        if (!hasDenseAlignmentPyramids(*a))
            continue;
        DenseTermJob job{a, {}};
        for (const std::size_t j : later[i]) {
            Quince* b = scene.mQuinces[j];
            if (hasDenseAlignmentPyramids(*b) &&
                (a->optimizationState().blockIndex >= 0 || b->optimizationState().blockIndex >= 0))
                job.partners.push_back(b);
        }
        if (!job.partners.empty())
            jobs.push_back(std::move(job));
    }
    return jobs;
}

// One thread per core the process may use: on a pinned process more threads
// than cores only take turns, each evicting the others' images from the
// caches (the sums do not depend on the number of threads).
int denseTermThreads(std::size_t jobs)
{
    if (ThreadPool::runEverythingOnCaller())
        return 1;
    const unsigned cores = platform::usableCoreCount();
    return static_cast<int>(std::min<std::size_t>({jobs, cores, 4}));
}

// What one pair's dense term added to the system: the rows of its (up to)
// two free blocks, over the columns of both, and their right-hand sides.
// The pair terms run as parallel jobs, each into a private system; their
// contributions are added to the shared one afterwards in the order of the
// pairs, so that the sums (and the solved poses) do not depend on which job
// finished first.
struct DensePairContribution {
    int blocks[2] = {-1, -1};
    double H[2][2][36] = {};
    double g[2][6] = {};
    optimization_terms::DenseTermOutputs outputs;
};

// A zeroed system of the solve's size for one job's pairs: each pair's term
// is taken out of it (and its blocks cleared) before the next one runs. The
// matrix comes from calloc: the C library serves one this large with fresh
// pages of the system, zero already, and writes nothing, so only the pages
// of the blocks the pairs touch are ever filled. A long scan's private
// systems thus neither take nor clear memory with the square of its key
// frames, as a matrix filled with zeros would.
class PrivateDenseSystem {
public:
    explicit PrivateDenseSystem(int unknowns)
        : H_(static_cast<double*>(
              std::calloc(static_cast<std::size_t>(unknowns) * static_cast<std::size_t>(unknowns), sizeof(double)))),
          g_(static_cast<std::size_t>(unknowns), 0.0), stride_(unknowns)
    {
        if (!H_ && unknowns > 0)
            throw std::bad_alloc();
    }

    NormalEquations equations() { return NormalEquations{H_.get(), stride_, g_.data()}; }

    // Moves the pair's blocks into `out` and leaves zeros behind.
    void takeInto(DensePairContribution& out)
    {
        for (int i = 0; i < 2; ++i) {
            if (out.blocks[i] < 0)
                continue;
            for (int r = 0; r < 6; ++r) {
                double& rhs = g_[static_cast<std::size_t>(6 * out.blocks[i] + r)];
                out.g[i][r] = rhs;
                rhs = 0.0;
                for (int j = 0; j < 2; ++j) {
                    if (out.blocks[j] < 0)
                        continue;
                    for (int c = 0; c < 6; ++c) {
                        double& h = H_[index(6 * out.blocks[i] + r, 6 * out.blocks[j] + c)];
                        out.H[i][j][r * 6 + c] = h;
                        h = 0.0;
                    }
                }
            }
        }
    }

private:
    std::size_t index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(column);
    }

    struct Free {
        void operator()(double* p) const { std::free(p); }
    };
    std::unique_ptr<double[], Free> H_;
    std::vector<double> g_;
    int stride_;
};

// The packed level 1 of the key frames that derive it on demand, for the
// dense terms at level 1: each such key frame's images are derived again
// (from its depth and colour, as at the start of the run, so to the same
// bytes) when the first job that reads it starts, and its level 1 is given
// back when the last one has finished. Each job reads its key frame and its
// partners; the jobs are handed out in the order of the key frames.
class LevelOneWindow {
public:
    LevelOneWindow(Scene& scene, const std::vector<int>& onDemand,
                   const std::function<void(Quince&, PyramidResources&)>& derivation,
                   const std::vector<DenseTermJob>& jobs, int threads)
        : scene_(scene), derive_(derivation), work_(static_cast<std::size_t>(std::max(threads, 1)))
    {
        if (onDemand.empty())
            return;
        if (!derive_)
            GS_RAISE_INTERNAL_ERROR("Dense term: key frames to derive on demand but no derivation", __LINE__);
        std::vector<char> derived(scene.mQuinces.size(), 0);
        for (const int k : onDemand)
            if (k >= 0 && static_cast<std::size_t>(k) < derived.size())
                derived[static_cast<std::size_t>(k)] = 1;
        const std::unordered_map<const Quince*, std::size_t> indices = sceneIndices(scene);
        std::vector<std::vector<std::size_t>> needs(jobs.size());
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            const auto add = [&](const Quince* q) {
                const std::size_t k = indices.at(q);
                if (derived[k])
                    needs[j].push_back(k);
            };
            add(jobs[j].keyFrame);
            for (const Quince* partner : jobs[j].partners)
                add(partner);
        }
        window_.emplace(
            std::move(needs), scene.mQuinces.size(),
            [this](std::size_t k, int slot) { deriveOne(k, slot); },
            [this](std::size_t k) { scene_.mQuinces[k]->releaseLevelImages(1); });
    }

    void enter(std::size_t job, int slot)
    {
        if (window_)
            window_->enter(job, slot);
    }
    void leave(std::size_t job)
    {
        if (window_)
            window_->leave(job);
    }

private:
    void deriveOne(std::size_t k, int slot)
    {
        std::unique_ptr<PyramidResources>& work = work_[static_cast<std::size_t>(slot)];
        if (!work)
            work = std::make_unique<PyramidResources>();
        Quince& q = *scene_.mQuinces[k];
        derive_(q, *work);
        if (q.mPackedDgm[1].size().x == 0)
            GS_RAISE_INTERNAL_ERROR("Dense term: a key frame's level 1 could not be derived", __LINE__);
    }

    Scene& scene_;
    const std::function<void(Quince&, PyramidResources&)>& derive_;
    // One pyramid workspace per dense-term thread, made when first used.
    std::vector<std::unique_ptr<PyramidResources>> work_;
    std::optional<scene_optimisation::ItemWindow> window_;
};

class SystemBuilder {
public:
    SystemBuilder(Scene& scene, const PoseGraphInputs& inputs, const TooN::SE3<double>& referencePose, int blocks)
        : scene_(scene), inputs_(inputs), targets_(termTargets(inputs)),
          reference_(referencePose.get_rotation(), referencePose.get_translation(), 1.0), H_(6 * blocks, 6 * blocks),
          g_(6 * blocks)
    {
    }

    void clear()
    {
        H_ = TooN::Zeros;
        g_ = TooN::Zeros;
        cost_ = 0.0;
    }

    NormalEquations equations()
    {
        return NormalEquations{H_.get_data_ptr(), H_.num_cols(), g_.get_data_ptr()};
    }

    void addRelativePoseTerms(Quince& a)
    {
        NormalEquations system = equations();
        for (const auto& [partner, measured] : a.optimizationState().relativePoses)
            optimization_terms::computeQuincePairResidual(a.optimizationState(), *partner, measured,
                                                          kRelativePoseAxisLength, system, cost_, 1.0, 1.0);
    }

    void addPlaneTerms(Quince& a)
    {
        NormalEquations system = equations();
        for (const auto& [partner, weight] : a.optimizationState().neighbours)
            for (int d = 0; d < 12; ++d)
                if (directionSet(a.mDirections[d]) && directionSet(partner->mDirections[d]))
                    optimization_terms::addDirectionPairTerm(a.optimizationState(), *partner, d, system, cost_, 1.0,
                                                             kDirectionWeight);
    }

    void addTargetTerms(Quince& a)
    {
        NormalEquations system = equations();
        switch (inputs_.controlTargetMode) {
        case 0:
        case 1:
            optimization_terms::addControlTargetTerms(a.optimizationState(), reference_, targets_,
                                                      kControlTargetWeight, system, &cost_, 1.0);
            break;
        case 2:
            scene_optimisation::addTargetDistanceTerms(a, targets_, scene_.mQuinces, system, cost_, 1.0,
                                                       kTargetTermWeight);
            addScaleBarTerms(a, system);
            break;
        case 3:
            addObservationPairTerms(a, system);
            break;
        default:
            break;
        }
    }

    void addLoopClosureTerms()
    {
        NormalEquations system = equations();
        const int count = static_cast<int>(scene_.mQuinces.size());
        for (const PoseGraphLoopClosure& c : inputs_.loopClosures) {
            if (c.firstKeyFrame < 0 || c.firstKeyFrame >= count || c.secondKeyFrame < 0 || c.secondKeyFrame >= count)
                GS_RAISE_INTERNAL_ERROR_DETAIL("Loop-closure record names a key frame outside the scene", 1310,
                                               std::to_string(c.firstKeyFrame) + " / " +
                                                   std::to_string(c.secondKeyFrame));
            Quince& a = *scene_.mQuinces[static_cast<std::size_t>(c.firstKeyFrame)];
            Quince& b = *scene_.mQuinces[static_cast<std::size_t>(c.secondKeyFrame)];
            // The tag's pose records tie the two key frames together.
            optimization_terms::addAprilTagRecordTerm(a.optimizationState(), b, c.tagId, system, cost_, 1.0,
                                                      c.weight);
        }
    }

    // The dense alignment terms of every optimisation edge whose two key
    // frames carry pyramids, run as parallel jobs into private systems and
    // added in the order of the pairs. Returns the number of pairs that added
    // a term.
    int addDenseTerms(int level)
    {
        const std::vector<DenseTermJob> jobs = denseTermJobs(scene_);
        std::vector<std::vector<DensePairContribution>> contributions(jobs.size());
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure;
        std::mutex failureMutex;
        const int threads = denseTermThreads(jobs.size());
        LevelOneWindow levelOne(scene_, level == 1 ? inputs_.levelOneOnDemand : std::vector<int>{},
                                inputs_.deriveLevelOne, jobs, threads);
        const auto work = [&](int slot) {
            try {
                PrivateDenseSystem system(H_.num_cols());
                for (std::size_t j = next++; j < jobs.size(); j = next++) {
                    levelOne.enter(j, slot);
                    contributions[j] = runDenseJob(jobs[j], level, system);
                    levelOne.leave(j);
                }
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next = jobs.size();
            }
            // A helper's scratch allocator (the derivations on demand use
            // it) goes with the helper.
            if (slot > 0)
                GSGlobals::instance().releaseThreadBufferAllocators();
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work, t);
        work(0);
        for (std::thread& helper : helpers)
            helper.join();
        if (failure)
            std::rethrow_exception(failure);
        double residualSum = 0.0;
        int aligned = 0;
        for (const std::vector<DensePairContribution>& job : contributions)
            for (const DensePairContribution& pair : job) {
                addContribution(pair);
                residualSum += pair.outputs.areaWeightedResidual;
                aligned += pair.outputs.areaWeightedResidual > 0.0 ? 1 : 0;
            }
        denseResidual_ = residualSum;
        return aligned;
    }

    double denseResidual() const { return denseResidual_; }

    bool step(int freeUnknowns)
    {
        for (int i = 0; i < freeUnknowns; ++i)
            if (H_(i, i) == 0.0)
                H_(i, i) = 1.0; // a free key frame without terms stays where it is
        return scene_.applyPoseGraphStep(kDamping, false, nullptr, H_, g_, freeUnknowns);
    }

    double cost() const { return cost_; }

private:
    std::vector<DensePairContribution> runDenseJob(const DenseTermJob& job, int level, PrivateDenseSystem& system)
    {
        std::vector<DensePairContribution> pairs(job.partners.size());
        NormalEquations equations = system.equations();
        for (std::size_t k = 0; k < job.partners.size(); ++k) {
            Quince& b = *job.partners[k];
            DensePairContribution& pair = pairs[k];
            optimization_terms::addDenseAlignmentTerm(job.keyFrame->optimizationState(), b, level,
                                                      scene_hooks::defaultMestimatorSettings(), false, 1.0, equations,
                                                      pair.outputs, nullptr);
            if (!std::isfinite(pair.outputs.second))
                GS_RAISE_INTERNAL_ERROR("Dense term: alignment output not finite", 1315);
            pair.blocks[0] = job.keyFrame->optimizationState().blockIndex;
            pair.blocks[1] = b.optimizationState().blockIndex;
            system.takeInto(pair);
        }
        return pairs;
    }

    // Each entry of the system gets at most one addition per pair, so adding
    // the pairs in their order gives the sums of the pairs run one by one.
    void addContribution(const DensePairContribution& pair)
    {
        for (int i = 0; i < 2; ++i) {
            if (pair.blocks[i] < 0)
                continue;
            for (int r = 0; r < 6; ++r) {
                g_[6 * pair.blocks[i] + r] += pair.g[i][r];
                for (int j = 0; j < 2; ++j)
                    if (pair.blocks[j] >= 0)
                        for (int c = 0; c < 6; ++c)
                            H_(6 * pair.blocks[i] + r, 6 * pair.blocks[j] + c) += pair.H[i][j][r * 6 + c];
            }
        }
    }

    void addScaleBarTerms(Quince& a, NormalEquations& system)
    {
        for (const PoseGraphScaleBar& bar : inputs_.scaleBars) {
            const auto tagA = a.mScanningAprilTags.find(bar.firstTag);
            if (tagA == a.mScanningAprilTags.end() || bar.length <= 0.0)
                continue;
            for (Quince* b : scene_.mQuinces) {
                const auto tagB = b->mScanningAprilTags.find(bar.secondTag);
                if (tagB != b->mScanningAprilTags.end())
                    optimization_terms::addScaleBarTagTerm(a.optimizationState(), *b, tagA->second, tagB->second,
                                                           bar.length, system, cost_, 1.0, kTargetTermWeight);
            }
        }
    }

    void addObservationPairTerms(Quince& a, NormalEquations& system)
    {
        for (Quince* b : scene_.mQuinces) {
            if (b == &a)
                continue;
            for (const TargetObservation& oa : a.mTargetObservations) {
                if (oa.cornerIndex < 0)
                    continue;
                for (const TargetObservation& ob : b->mTargetObservations)
                    if (ob.cornerIndex == oa.cornerIndex)
                        optimization_terms::addTargetObservationPairTerm(a.optimizationState(), *b, oa, ob, false,
                                                                         system, cost_, 1.0, kTargetTermWeight);
            }
        }
    }

    Scene& scene_;
    const PoseGraphInputs& inputs_;
    std::vector<ControlTarget> targets_;
    TooN::SIM3<double> reference_;
    TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double> H_;
    TooN::Vector<TooN::Dynamic, double> g_;
    double cost_ = 0.0;
    double denseResidual_ = 0.0;
};

// The key frames' poses proper, put back when the solve leaves (also by an
// exception): the pose step writes them along with the optimised poses.
class PoseRestorer {
public:
    explicit PoseRestorer(Scene& scene) : scene_(scene)
    {
        for (const Quince* q : scene.mQuinces)
            saved_.emplace_back(q->mPose, q->mInversePose);
    }
    ~PoseRestorer()
    {
        for (std::size_t k = 0; k < saved_.size() && k < scene_.mQuinces.size(); ++k) {
            scene_.mQuinces[k]->setPose(saved_[k].first);
            scene_.mQuinces[k]->setInversePose(saved_[k].second);
        }
    }

private:
    Scene& scene_;
    std::vector<std::pair<TooN::SIM3<double>, TooN::SIM3<double>>> saved_;
};

// Fills the result list from the optimised poses on leaving the solve (the
// pose step has put them into the poses proper until the restorer runs).
class ResultWriter {
public:
    ResultWriter(const Scene& scene, std::vector<PoseState>* results) : scene_(scene), results_(results)
    {
        if (results_ != nullptr)
            scene_.fillPoseStates(*results_);
    }
    ~ResultWriter()
    {
        if (results_ != nullptr && results_->size() == scene_.mQuinces.size())
            scene_.computePoseCorrections(*results_);
    }

private:
    const Scene& scene_;
    std::vector<PoseState>* results_;
};

void measureEdgeChanges(const Scene& scene, const std::vector<TooN::SE3<double>>& startPoses, PoseGraphChanges& stats)
{
    stats = PoseGraphChanges{};
    double rotationSum = 0.0;
    double translationSum = 0.0;
    const std::unordered_map<const Quince*, std::size_t> indices = sceneIndices(scene);
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        const Quince& a = *scene.mQuinces[k];
        for (const auto& [partner, weight] : a.optimizationState().neighbours) {
            const auto p = indices.find(partner);
            if (p == indices.end())
                continue;
            const TooN::SE3<double> before = startPoses[k] * startPoses[p->second].inverse();
            const TooN::SE3<double> after =
                rigid(a.optimizationState().pose) * rigid(partner->optimizationState().pose).inverse();
            const TooN::SE3<double> change = after * before.inverse();
            const double angle = TooN::norm(change.get_rotation().ln());
            const double length = TooN::norm(change.get_translation());
            rotationSum += angle;
            translationSum += length;
            stats.maxRotationChange = std::max(stats.maxRotationChange, angle);
            stats.maxTranslationChange = std::max(stats.maxTranslationChange, length);
            ++stats.edges;
        }
    }
    stats.meanRotationChange = rotationSum / (stats.edges + 0.001);
    stats.meanTranslationChange = translationSum / (stats.edges + 0.001);
}

} // namespace

bool denseAlignmentTermsAvailable() { return optimization_terms::hasSingleAlignmentFunctional(); }

bool Scene::optimizePoseGraph(const PoseGraphInputs& inputs, const TooN::SE3<double>& referencePose,
                              bool useControlTargets, bool useAprilTagLoopClosure, bool useRelativePoseTerms,
                              bool useDenseTerms, bool usePlanes, ProgressCallback* progress, int iterations,
                              std::vector<PoseState>* results, PoseGraphChanges* stats)
{
    const int blocks = assignBlocks(*this, inputs);
    if (blocks == 0) {
        Tlog::line().markError() << "Pose-graph solve: no free key frame" << std::endl;
        return false;
    }
    std::vector<TooN::SE3<double>> startPoses;
    for (const Quince* q : mQuinces)
        startPoses.push_back(rigid(q->optimizationState().pose));

    const PoseRestorer restorer(*this);
    const ResultWriter writer(*this, results);
    // The pose step composes with the poses proper: start them at the
    // optimised poses.
    for (Quince* q : mQuinces) {
        q->setPose(q->optimizationState().pose);
        q->setInversePose(q->optimizationState().pose.inverse());
    }
    SystemBuilder builder(*this, inputs, referencePose, blocks);
    bool moved = true;
    for (int it = 0; it < iterations && moved; ++it) {
        builder.clear();
        for (Quince* q : mQuinces) {
            if (useRelativePoseTerms)
                builder.addRelativePoseTerms(*q);
            if (usePlanes)
                builder.addPlaneTerms(*q);
            if (useControlTargets)
                builder.addTargetTerms(*q);
        }
        if (useAprilTagLoopClosure)
            builder.addLoopClosureTerms();
        if (useDenseTerms) {
            const int aligned = builder.addDenseTerms(inputs.denseLevel);
            Tlog::line() << "Pose-graph solve, level " << inputs.denseLevel << ", step " << it + 1 << ": "
                         << aligned << " dense pairs, area-weighted residual " << builder.denseResidual()
                         << std::endl;
        }
        moved = builder.step(6 * blocks);
        if (progress != nullptr)
            progress->report(static_cast<float>(it + 1) / static_cast<float>(iterations));
    }
    if (stats != nullptr)
        measureEdgeChanges(*this, startPoses, *stats);
    return moved;
}
