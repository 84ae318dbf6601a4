// The scan container: header, key-frame list operations and small queries.

#include "scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "scene/Quince.h"
#include "scene/SceneGraph.h"
#include "sensors/PosePredicates.h"
#include "geo/GnssData.h"

// The value -1 marks an empty slot, so a second call finds nothing to delete. The CPU-side arrays
// and the count keep their contents.
void ScenePointBuffers::releaseGL()
{
    for (int& name : glBuffers) {
        if (name == -1)
            continue;
        const unsigned glName = static_cast<unsigned>(name);
        GLObjectRegistry::deleteBuffers(1, &glName);
        name = -1;
    }
}

Scene::Scene() : mScaleBars(defaultScaleBars()) { mUserCoordinateSystem.reset(); }

Scene::~Scene()
{
    // The engine clears the scene before destroying it; whatever is still
    // held here would otherwise leak.
    for (Quince* quince : mQuinces)
        delete quince;
    mQuinces.clear();
    mPointBuffers.releaseGL();
}

// Leaves the key frames, the append start, the base count and the coordinate systems as they are,
// whereas clear() drops or resets them. The creation time becomes the current time in whole
// seconds since the epoch; clear() sets it to 0 instead.
void Scene::resetHeader()
{
    mCreationTime = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    mMinCameraDistance = 0.0;
    mName = "Scene";
    mMarkIndex = 0;
    mChessCornersDetected = 0;
    mAprilTagsDetected = 0;
    mIsProcessed = 0;
    mShared = SceneSharedData();
    mBadFrames.clear();
    mScaleBars = defaultScaleBars();
    mStoredList.clear();
}

// Deletes the key frames, so pointers to them held elsewhere dangle afterwards. The indices into
// the list go back to 0 with it, since they would otherwise count frames that are gone.
void Scene::clear()
{
    for (Quince* quince : mQuinces)
        delete quince;
    mQuinces.clear();
    mIsProcessed = 0;
    mBaseProcessed = 0;
    mMinCameraDistance = 0.0;
    mAppendStartIndex = 0;
    mMarkIndex = 0;
    mCreationTime = 0;
    mExportGravity = TooN::Zeros;
    mChessCornersDetected = 0;
    mAprilTagsDetected = 0;
    mBaseQuinceCount = 0;
    mName = "Scene";
    mIsNewScene = 1;
    mSavedCoordinateCode = 0;
    // Goes through the setter because a reader on another thread may be copying the transform. The
    // identity pose makes hasControlTargetTransform() return false.
    setControlTargetTransform(TooN::SE3<double>());
    mShared = SceneSharedData();
    mUserCoordinateSystem.reset();
    // A new scan starts without the previous scan's geographic anchor.
    mUserCoordinateSystem.setGeoAnchor(UserCoordinateAnchor{});
    setCoordsAsLoaded(SceneCoordsAsLoaded{});
    mPrincipalPlanes.reset();
    mBadFrames.clear();
    mScaleBars = defaultScaleBars();
    mStoredList.clear();
    mSerializationFormat = -1;
}

// Compares addresses only and never reads the key frame, so a pointer that is not in the list
// simply gives -1.
int Scene::indexOfQuince(const Quince* quince) const
{
    for (std::size_t i = 0; i < mQuinces.size(); ++i)
        if (mQuinces[i] == quince)
            return static_cast<int>(i);
    return -1;
}

// A start of 0 means no appendix here, while hasQuincesAfterAppendStart() accepts it: with 5
// frames and start 0 this returns false and the other true. With start 5 both return false.
bool Scene::hasAppendix() const
{
    return mAppendStartIndex > 0 && mAppendStartIndex < static_cast<std::int32_t>(mQuinces.size());
}

bool Scene::hasQuincesAfterAppendStart() const
{
    return mAppendStartIndex < static_cast<std::int32_t>(mQuinces.size());
}

// The mark is the index the next appended key frame will get, so hasQuincesSinceMark() stays false
// until one is added. removeFrame() lowers the mark when a frame before it goes.
int Scene::setMark()
{
    mMarkIndex = static_cast<std::int32_t>(mQuinces.size());
    return mMarkIndex;
}

bool Scene::hasQuincesSinceMark() const { return mMarkIndex < static_cast<std::int32_t>(mQuinces.size()); }

void Scene::removeFrame(const std::set<int>& indices)
{
    if (indices.empty())
        return;
    // The set is sorted, so checking its largest and smallest element covers every index, and it
    // happens before any frame is touched.
    if (*indices.rbegin() >= static_cast<int>(mQuinces.size()) || *indices.begin() < 0)
        GS_RAISE_INTERNAL_ERROR("Key-frame index out of range", 126);
    std::vector<int> order(indices.begin(), indices.end());
    // Highest index first: erasing a frame shifts only those behind it, so the indices still to
    // come stay correct. Removing {1, 4} with a base count of 3 erases 4 and leaves the count
    // alone, then erases 1 and lowers it to 2.
    std::sort(order.begin(), order.end(), std::greater<int>());
    const std::int32_t base = mBaseQuinceCount;
    const std::int32_t appendStart = mAppendStartIndex;
    const std::int32_t mark = mMarkIndex;
    for (const int c : order) {
        Quince* removed = mQuinces[c];
        // The other key frames hold pointers to this one, so both its own links and their
        // references must go before the delete.
        unlinkFromNeighbourGraph(*removed);
        for (Quince* other : mQuinces)
            if (other != removed)
                forgetNeighbour(*other, removed);
        delete removed;
        mQuinces.erase(mQuinces.begin() + c);
        // Every index that counts or points past the removed frame moves down
        // with the frames behind it.
        if (c < base)
            --mBaseQuinceCount;
        if (c < appendStart)
            --mAppendStartIndex;
        if (c < mark)
            --mMarkIndex;
        Tlog::verboseLine() << "Frame " << c << " was removed!" << std::endl;
    }
    for (Quince* quince : mQuinces)
        clearOptimizationEdges(quince->optimizationState());
}

void Scene::applyScale(double factor, PyramidResources& work, BufferAllocator& allocator, ThreadPool* threadPool)
{
    for (Quince* quince : mQuinces)
        quince->applyScale(factor, work, allocator, threadPool);
}

bool Scene::hasControlTargetTransform() const { return !isIdentityPose(mControlTargetTransform); }

bool Scene::hasExportGravity() const { return std::abs(mExportGravity[0]) > 1e-5f; }

void Scene::syncUserCoordinateSystem()
{
    // Whoever holds the mutex right now has finished once we got it twice.
    { std::lock_guard<std::mutex> hold(mUserCoordinateSystem.mutex()); }
    { std::lock_guard<std::mutex> hold(mUserCoordinateSystem.mutex()); }
}

// Returns a copy made under the lock; a reference would let the caller read a pose while the
// setter is halfway through writing it.
TooN::SE3<double> Scene::controlTargetTransform() const
{
    std::lock_guard<std::mutex> hold(mControlTargetMutex);
    return mControlTargetTransform;
}

void Scene::setControlTargetTransform(const TooN::SE3<double>& transform)
{
    std::lock_guard<std::mutex> hold(mControlTargetMutex);
    mControlTargetTransform = transform;
}

SceneCoordsAsLoaded Scene::coordsAsLoaded() const
{
    std::lock_guard<std::mutex> hold(mCoordsAsLoadedMutex);
    return mCoordsAsLoaded;
}

void Scene::setCoordsAsLoaded(const SceneCoordsAsLoaded& record)
{
    std::lock_guard<std::mutex> hold(mCoordsAsLoadedMutex);
    mCoordsAsLoaded = record;
}

std::int64_t Scene::numberOfPoints(int level) const
{
    std::int64_t total = 0;
    for (const Quince* quince : mQuinces) {
        // The depth image and its invalid count are taken as level 1, and each level up has a
        // quarter of the pixels. For 320 x 240 with 800 invalid, level 1 gives 76000, level 0
        // gives 304000 and level 2 gives 19000. The result for other levels is thus scaled, not
        // counted.
        std::int64_t pixels = static_cast<std::int64_t>(quince->mDepth.size().x) * quince->mDepth.size().y;
        std::int64_t invalid = quince->mInvalidCount[1];
        if (level == 0) {
            pixels *= 4;
            invalid *= 4;
        } else if (level >= 2) {
            pixels >>= 2 * level - 2;
            invalid >>= 2 * level - 2;
        }
        total += pixels - invalid;
    }
    return total;
}

// True for a scene without key frames.
bool Scene::allQuincesHaveFlag() const
{
    return std::all_of(mQuinces.begin(), mQuinces.end(), [](const Quince* q) { return q->mFixed; });
}

// Null entries are skipped; an empty list, or one of nulls only, gives 255.
std::uint8_t Scene::minQuinceLevel(const std::vector<Quince*>& keyFrames)
{
    std::uint8_t smallest = 255;
    for (const Quince* quince : keyFrames)
        if (quince != nullptr)
            smallest = std::min(smallest, quince->mDataLevel);
    return smallest;
}

float Scene::maxQuinceMaskValue()
{
    if (!mLabelSource)
        GS_RAISE_INTERNAL_ERROR("Key frames carry no label masks yet", 204);
    unsigned maximum = 0;
    for (const Quince* quince : mQuinces) {
        const QuinceLabelMask labels = mLabelSource(*quince);
        const bool anyFlag = std::any_of(labels.flags.begin(), labels.flags.end(), [](bool f) { return f; });
        if (!anyFlag || labels.image == nullptr)
            continue;
        const CVD::Image<unsigned char>& image = *labels.image;
        // Every stored pixel, padding of the rows included.
        const std::size_t stored = static_cast<std::size_t>(image.stride()) * image.size().y;
        const unsigned char* data = image.data();
        for (std::size_t i = 0; i < stored; ++i)
            maximum = std::max<unsigned>(maximum, data[i]);
    }
    // A largest label of 9 gives 10 / 255, about 0.039; 255 would give slightly more than 1 and is
    // capped. Without any labels the result is 1 / 255, so it is never zero.
    mMaxMaskValue = std::min(1.0f, (static_cast<float>(maximum) + 1.0f) / 255.0f);
    mMaskRangeKnown = 1;
    return mMaxMaskValue;
}

bool Scene::gnssFixForHiResShot(int shot, GnssData& out)
{
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(mShared.hiResShots);
    if (shot < 0 || static_cast<std::size_t>(shot) >= shots->shots.size())
        return false;
    const std::int64_t shotTime = shots->shots[shot].captureTime;
    // The list below points into these fixes, so this access must stay open until the chosen one
    // has been copied to the output.
    GuardedValue<SceneGnssDataSet>::ReadAccess gnss(mShared.gnssFixes);
    // Fixes without a date have no time to match; the others keep their order.
    std::vector<std::pair<std::int64_t, const GnssData*>> timed;
    for (const GnssData& fix : gnss->fixes)
        if (const std::optional<std::int64_t> time = fix.getTimeNanoseconds())
            timed.emplace_back(*time, &fix);
    // The binary search needs the dated fixes in ascending time order, as nothing here sorts them.
    // It finds the first fix at or after the shot.
    const auto first = std::lower_bound(timed.begin(), timed.end(), shotTime,
                                        [](const auto& fix, std::int64_t t) { return fix.first < t; });
    if (first == timed.end())
        return false;
    // Times come from files: a distance that does not fit is no match.
    constexpr std::int64_t kWindow = 2999999999LL;
    // Distance in nanoseconds, with anything outside the window, just under 3 seconds, reported as
    // one more than the window so that it loses to every fix inside.
    auto distance = [shotTime](const auto& fix) {
        std::int64_t d = 0;
        if (__builtin_sub_overflow(fix.first, shotTime, &d) || d < -kWindow || d > kWindow)
            return kWindow + 1;
        return d < 0 ? -d : d;
    };
    // The neighbours win only if strictly closer, so on a tie the fix at or after the shot stays.
    // For a shot at 10 s and fixes at 8.5 s and 12 s, the search lands on 12 s, and the earlier
    // one replaces it with 1.5 s against 2 s.
    auto best = first;
    if (first != timed.begin() && distance(*(first - 1)) < distance(*best))
        best = first - 1;
    if (first + 1 != timed.end() && distance(*(first + 1)) < distance(*best))
        best = first + 1;
    if (distance(*best) > kWindow)
        return false;
    // Reached only with a match; on every false return the output is left untouched.
    out = *best->second;
    return true;
}
