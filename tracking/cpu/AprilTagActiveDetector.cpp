/*
 * Searches queued frames for AprilTags on background workers and samples the depth at the corners
 * and centre of the tags found. Jobs enter through submit, a worker takes them in arrival order,
 * runs detectAprilTags with the lock released, then appends the outcome to a finished queue that
 * takeResult drains; a job's listener, if set, is told as well. One mutex guards both queues, the
 * stop flag and the in-progress count. Workers can only be started on the thread that owns the
 * pool, so clear has to be called there too.
 */
#include "tracking/cpu/AprilTagActiveDetector.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/OneTimeBarrier.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "imaging/HalfSampling.h"
#include "imaging/PushPullFill.h"
#include "imaging/kernels/WarpValidity.h"
#include "platform/AprilTags.h"
#include "scene/AlignmentRecords.h"

namespace {

// Keeps the low 8 bits of every pixel. Grey values from 0 to 255 pass unchanged; larger ones wrap
// instead of saturating, so 256 becomes 0.
CVD::Image<unsigned char> lowBytes(const CVD::BasicImage<unsigned short>& image)
{
    CVD::Image<unsigned char> out(image.size());
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            out[CVD::ImageRef(x, y)] = static_cast<unsigned char>(image[CVD::ImageRef(x, y)] & 0xFF);
    return out;
}

// The image tags are looked for in. A high-resolution image that cannot be
// registered to the depth falls back to the registered grey image (noted in
// `fellBack`), so tags are still found, only at the depth's resolution.
CVD::Image<unsigned char> detectionImage(const AprilTagJob& job, ThreadPool* pool, bool& fellBack)
{
    const ProcessedRGBDImage& frame = job.frame;
    // The lambda sits last in the chain because it dereferences mRawFrame, which the && before it
    // has already tested.
    const bool highRes = job.maxDetectionWidth > 0 && job.maxDetectionHeight > 0 && frame.mRawFrame &&
                         [&] {
                             const CVD::ImageRef size = frame.mRawFrame->imageSize(frame.mColorStreamType);
                             return size.x > 0 && size.y > 0;
                         }();
    fellBack = highRes && !frame.highResRegistrationUsable();
    if (highRes && !fellBack) {
        CVD::Image<unsigned short> grey;
        if (!frame.getHighResGreyImage(grey, 1, pool))
            GS_RAISE_INTERNAL_ERROR("No high-resolution grey image for tag detection", april_tag_lines::kHighResGrey);
        CVD::Image<unsigned char> image = lowBytes(grey);
        // Halves until the width fits: with a limit of 500, a 1280-wide image goes to 640 and then
        // 320. Only the width is compared; the height limit merely helps to switch this path on.
        // The tests against 2 keep either side from reaching zero.
        while (image.size().x > job.maxDetectionWidth && image.size().x >= 2 && image.size().y >= 2) {
            CVD::Image<unsigned char> half(CVD::ImageRef(image.size().x / 2, image.size().y / 2));
            CVD::halfSample<unsigned char>(image, half, CVD::ImageRef(0, 0), 1, nullptr);
            image = half;
        }
        return image;
    }
    if (!frame.mRgbd)
        throw exceptions::DataNotAvailable();
    return lowBytes(frame.mRgbd->mGrey);
}

// The frame's depth, holes filled when asked.
CVD::Image<unsigned short> depthForSampling(const AprilTagJob& job)
{
    const CVD::Image<unsigned short>& depth = job.frame.depth();
    if (!job.fillDepthHoles)
        return depth;
    const CVD::ImageRef size = depth.size();
    CVD::Image<float> source(size), filled(size), scratch(size);
    std::vector<float> coarse(std::size_t(size.x) * std::size_t(size.y) / 2 + 16);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            source[CVD::ImageRef(x, y)] = depth[CVD::ImageRef(x, y)];
    CVD::pushPullFill<float>(source, 0.0f, 0.5f, coarse.data(), scratch, filled, 10, false);
    CVD::Image<unsigned short> out(size);
    // Adding 0.5 before the truncating cast rounds to the nearest unit, so 1234.6 becomes 1235.
    // The clamp comes first because converting a float outside the range of unsigned short is
    // undefined.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            out[CVD::ImageRef(x, y)] =
                static_cast<unsigned short>(std::clamp(filled[CVD::ImageRef(x, y)] + 0.5f, 0.0f, 65535.0f));
    return out;
}

} // namespace

// The pool gets one thread more than there are workers, and at least two. The size is narrowed to
// 8 bits, so workerCount must not exceed 254.
AprilTagActiveDetector::AprilTagActiveDetector(std::uint64_t workerCount, std::uint64_t capacity)
    : pool_(std::make_unique<ThreadPool>(static_cast<std::uint8_t>(std::max<std::uint64_t>(workerCount, 1) + 1))),
      workerCount_(workerCount),
      capacity_(capacity)
{
    startWorkers(workerCount_);
}

AprilTagActiveDetector::~AprilTagActiveDetector()
{
    // The loops run on this object's members, so they must have ended before anything here is
    // emptied or destroyed.
    stopWorkers();
    std::lock_guard lock(mutex_);
    pending_.clear();
    finished_.clear();
}

void AprilTagActiveDetector::startWorkers(std::uint64_t count)
{
    pool_->checkOwnerThread();
    for (std::uint64_t i = 0; i < count; ++i) {
        // One barrier per loop lets stopWorkers wait for each of them. It lives on the heap so
        // that the address handed to the pool stays valid when barriers_ grows.
        auto barrier = std::make_unique<OneTimeBarrier>();
        ObjectPoolSet& items = pool_->objectPoolSet();
        auto* loop = newPooledMemberDelegate(items, &AprilTagActiveDetector::workerLoop, this);
        if (!pool_->runWithBarrier(loop, barrier.get(), &items, true, false, true, true, true, false)) {
            // A refused delegate still belongs to this method and has to go back to the set it was
            // taken from.
            destroyPooledItem(loop, items);
            GS_RAISE_INTERNAL_ERROR("No worker for tag detection", 131);
        }
        barriers_.push_back(std::move(barrier));
    }
}

void AprilTagActiveDetector::stopWorkers()
{
    {
        // Setting the flag under the mutex means a worker cannot test it, find it false and then
        // miss the notification before it starts to wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (auto& barrier : barriers_)
        barrier->waitUntilSignalled(-1);
    barriers_.clear();
    std::lock_guard lock(mutex_);
    // Lowered only after every loop has left. Done earlier, a worker could miss the stop and keep
    // running; not done at all, loops started by clear would return at once.
    stopping_ = false;
}

void AprilTagActiveDetector::clear()
{
    stopWorkers();
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
        finished_.clear();
    }
    startWorkers(workerCount_);
}

bool AprilTagActiveDetector::submit(const AprilTagJob& job)
{
    {
        std::lock_guard lock(mutex_);
        // The size is tested before the push: with a capacity of 2, a third job is accepted while
        // two wait, and a fourth is refused until a worker takes one.
        if (pending_.size() > capacity_)
            return false;
        pending_.push_back(job);
    }
    workAvailable_.notify_one();
    return true;
}

bool AprilTagActiveDetector::submit(const ProcessedRGBDImage& frame, const std::shared_ptr<BasicCamera>& camera,
                                    const TagDetectionTicket& ticket, TagDetectionListener* listener)
{
    AprilTagJob job;
    job.frame = frame;
    job.camera = camera;
    job.ticket = ticket;
    job.listener = listener;
    job.pauseMicroseconds = 200000;
    job.requireDepth = false;
    return submit(job);
}

bool AprilTagActiveDetector::hasResults()
{
    std::lock_guard lock(mutex_);
    return !finished_.empty();
}

std::size_t AprilTagActiveDetector::pendingCount()
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

int AprilTagActiveDetector::busyCount()
{
    std::lock_guard lock(mutex_);
    // A worker removes a job from pending_ and raises inProgress_ under one lock, so a job
    // changing hands is counted exactly once. Finished results are not counted.
    return inProgress_ + int(pending_.size());
}

int AprilTagActiveDetector::busyJobs() const
{
    std::lock_guard lock(mutex_);
    return inProgress_ + int(pending_.size());
}

AprilTagJobResult AprilTagActiveDetector::takeResult()
{
    std::unique_lock lock(mutex_);
    resultAvailable_.wait(lock, [this] { return !finished_.empty(); });
    AprilTagJobResult result = std::move(finished_.front());
    finished_.pop_front();
    return result;
}

void AprilTagActiveDetector::workerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Tested before the queue, so a stop leaves waiting jobs in pending_ instead of working
        // through them.
        if (stopping_)
            return;
        if (pending_.empty()) {
            // Going round the loop again after waking covers spurious wake-ups, a stop request and
            // a job that another worker took first.
            workAvailable_.wait(lock);
            continue;
        }
        AprilTagJob job = pending_.front();
        pending_.pop_front();
        ++inProgress_;
        // Detection and its pause run unlocked, so submit and the other workers are not held up
        // meanwhile.
        lock.unlock();
        AprilTagJobResult result;
        try {
            result = detectAprilTags(pool_->currentSubPool(), job);
            if (result.highResUnavailable)
                reportOnce("High-resolution image without a usable registration map: tags are looked for in the "
                           "depth-sized grey image");
        } catch (...) {
            // One bad frame must not end detection for the rest of the scan.
            reportOnce("AprilTag detection failed: " + describeFailure(std::current_exception()));
            // Starts from a fresh result so that nothing set before the exception survives; the
            // job is put back so the consumer can still tell which frame failed.
            result = AprilTagJobResult();
            result.job = job;
            result.failed = true;
        }
        lock.lock();
        --inProgress_;
        finished_.push_back(result);
        // The listener runs with mutex_ held. It must be quick and must not call this detector's
        // queue methods, which would lock the same mutex again on the same thread.
        if (job.listener != nullptr) {
            try {
                job.listener->storeAprilTagDetections(job.ticket, result.tags, result.failed);
            } catch (...) {
                Tlog::line().markError() << "AprilTag result listener failed: "
                                         << describeFailure(std::current_exception()) << std::endl;
            }
        }
        resultAvailable_.notify_all();
    }
}

void AprilTagActiveDetector::reportOnce(const std::string& text)
{
    // A condition that holds for one frame mostly holds for every frame of
    // the scan: one line says it, a line per frame would bury the log.
    {
        // Workers report while mutex_ is released, possibly several at once, so the set of texts
        // has a mutex of its own.
        std::lock_guard lock(reportedMutex_);
        if (!reported_.insert(text).second)
            return;
    }
    Tlog::line().markError() << text << std::endl;
}

bool AprilTagActiveDetector::depthImagePoint(float x, float y, CVD::ImageRef detectionSize, CVD::ImageRef depthSize,
                                             float& xOut, float& yOut)
{
    // The half-pixel shifts align pixel centres across the two sizes. From 640 to 320 wide, x =
    // 100 gives 0.5 * 100.5 - 0.5 = 49.75. The upper bound, 318.99 here, leaves the next pixel,
    // 319, inside the image for bilinear sampling.
    xOut = float(depthSize.x) / float(detectionSize.x) * (x + 0.5f) - 0.5f;
    yOut = float(depthSize.y) / float(detectionSize.y) * (y + 0.5f) - 0.5f;
    return xOut > 0.0f && xOut <= float(depthSize.x) - 1.01f && yOut > 0.0f && yOut <= float(depthSize.y) - 1.01f;
}

AprilTagJobResult AprilTagActiveDetector::detectAprilTags(ThreadPool* pool, const AprilTagJob& job)
{
    bool fellBack = false;
    const CVD::Image<unsigned char> image = detectionImage(job, pool, fellBack);
    const CVD::ImageRef detectionSize = image.size();
    // Images under 30 pixels on either side are refused by exception, which workerLoop turns into
    // a failed result.
    if (detectionSize.x < 30 || detectionSize.y < 30)
        throw exceptions::DataNotAvailable();

    AprilTags::TagDetector& detector = AprilTags::detector36h11OfThisThread();
    AprilTags::GreyImageView view;
    // The view only points at the pixels of image, which must stay alive until extractTags
    // returns.
    view.pixels = image.data();
    view.width = detectionSize.x;
    view.height = detectionSize.y;
    view.stride = image.stride();
    const std::vector<AprilTags::TagDetection> detections = detector.extractTags(view);

    const CVD::Image<unsigned short> depth = depthForSampling(job);
    const CVD::ImageRef depthSize = depth.size();

    AprilTagJobResult result;
    result.job = job;
    result.highResUnavailable = fellBack;
    TooN::Matrix<3, 3, float> rotation;
    // Rotation and translation are copied separately; the scale held by the SIM3 pose is not
    // carried over.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation(r, c) = float(job.pose.get_rotation().get_matrix()(r, c));
    TooN::Vector<3, float> translation;
    for (int i = 0; i < 3; ++i)
        translation[i] = float(job.pose.get_translation()[i]);

    for (const AprilTags::TagDetection& detection : detections) {
        TagObservation o;
        initTagObservation(o);
        o.tagId = detection.id;
        o.rotation = rotation;
        o.translation = translation;
        o.keyFrame = job.keyFrame;
        o.camera = job.camera;
        o.imageSize = depthSize;
        bool accepted = true;
        // Steps 0 to 3 are the corners and step 4 is the centre. One point outside the depth
        // image, or one without depth when depth is required, rejects the whole tag. Otherwise a
        // depth of zero is stored as it is.
        for (int k = 0; k < 5 && accepted; ++k) {
            const std::pair<float, float> at = k < 4 ? detection.p[k] : detection.cxy;
            float x = 0.0f, y = 0.0f;
            if (!depthImagePoint(at.first, at.second, detectionSize, depthSize, x, y)) {
                accepted = false;
                break;
            }
            const float z = float(CVD::sampleDepthBilinear(depth, x, y));
            if (job.requireDepth && z == 0.0f) {
                accepted = false;
                break;
            }
            const TooN::Vector<3, float> point = TooN::makeVector(x, y, 0.0f);
            if (k < 4) {
                o.corners[std::size_t(k)] = point;
                o.cornerDepths[std::size_t(k)] = z;
            } else {
                o.centre = point;
                o.centreDepth = z;
            }
        }
        if (accepted)
            result.tags[detection.id].push_back(o);
    }

    // The pause, capped at two seconds, happens before the result is returned. It therefore delays
    // the result, keeps the job counted as in progress and lengthens stopWorkers.
    if (job.pauseMicroseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(job.pauseMicroseconds, 2000000)));
    return result;
}
