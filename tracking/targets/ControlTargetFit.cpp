/*
 * Computes the transform that carries surveyed target coordinates into scene coordinates, and
 * decides whether the scene may take it. The working transform T_ starts from sightings whose
 * target is already known, and the pose-graph check then runs on it before either mode finishes.
 * AprilTag mode keeps T_ and only measures it. Chess-corner mode throws the known assignments away
 * and alternates between matching and least-squares steps, seeing the key frames through the
 * transforms the check left behind. Both modes end in one place that compares the residuals with
 * their bounds and writes either the scene's transform or the rejected one. Observations, targets
 * and figures are modified along the way, also when the fit is refused.
 */
#include "tracking/targets/ControlTargetFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <iomanip>
#include <locale>
#include <sstream>

#include <TooN/Cholesky.h>
#include <TooN/GR_SVD.h>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"
#include "tracking/align/RobustScale.h"

namespace control_targets {

namespace {

// Field roles of a target observation in the shared chess-corner record.
int& targetIndexOf(TargetObservation& o) { return o.cornerIndex; }
int& usedFlagOf(TargetObservation& o) { return o.reserved; }
// The assignment of the current matching pass. A value of 0 or more marks the observation as
// taken, which addLateMatches relies on; finishChessCornerMode copies it to the target index once
// the iterations are over.
int& assignedTargetOf(TargetObservation& o) { return o.matchIndex; }
// Must equal the observation's position in its key frame's list: findCandidates stores it as
// matchedObservation, and assignCandidates compares that with the list position.
int ownIndexOf(const TargetObservation& o) { return o.targetId; }
float weightOf(const TargetObservation& o) { return o.score; }

// Marks a target without a candidate. It lies far above each acceptance limit here, so the first
// acceptable distance replaces it, and assignCandidates skips targets that still hold it.
constexpr float kNoCandidate = 1e11f;
constexpr float kLargestMatchSq = 122500.0f;   // 350 mm
constexpr float kLateMatchSq = 28900.0f;       // 170 mm
// Distances below this are left out of the list from which the inlier threshold is estimated; the
// matches themselves are still used.
constexpr float kSpreadFromSq = 56.25f;        // 7.5 mm
constexpr float kLargestValidZ = 999999.875f;
constexpr int kChessIterations = 5;
// The least spread of the targets across the line that fits them best: the
// second singular value of their centred surveyed positions over the first.
// Targets along a line leave the turn about it open; at a tenth, targets
// three metres apart lie in a band some 30 cm wide, across which a tag's few
// millimetres of noise turn the fit by well under a degree.
constexpr double kLeastSpreadAcrossLine = 0.1;

using Vec3 = TooN::Vector<3, double>;
using Matrix6 = TooN::Matrix<6, 6, double>;
using Vector6 = TooN::Vector<6, double>;

Vec3 cameraPoint(const TargetObservation& o) { return TooN::makeVector<double>(o.X, o.Y, o.Z); }
// A NaN depth fails this comparison too, so it counts as having no 3D point.
bool hasValidPoint(const TargetObservation& o) { return o.Z <= kLargestValidZ; }

// How far the points spread across the line that fits them best, as a share
// of their spread along it (0 for fewer than three points or a line).
double spreadAcrossBestLine(const std::vector<Vec3>& points)
{
    // One or two points lie on a line wherever they are, so they need no decomposition.
    if (points.size() < 3)
        return 0.0;
    Vec3 mean = TooN::Zeros;
    for (const Vec3& p : points)
        mean += p / double(points.size());
    TooN::Matrix<3, 3, double> scatter = TooN::Zeros;
    for (const Vec3& p : points)
        scatter += (p - mean).as_col() * (p - mean).as_row();
    // The scatter's singular values are the squares of the points'.
    TooN::GR_SVD<3, 3, double> svd(scatter);
    // The ratio below needs the largest value first and the second largest after it, hence the
    // reordering before the diagonal is read.
    svd.reorder();
    const Vec3& squares = svd.get_diagonal();
    // For points (0,0,0), (1000,0,0) and (500,100,0) the scatter is 500000 along x and about 6667
    // along y, so the result is sqrt(0.0133), about 0.115. The inner max keeps a slightly negative
    // rounding result out of the root, and points that all coincide give 0 instead of a division
    // by zero.
    return squares[0] > 0.0 ? std::sqrt(std::max(0.0, squares[1]) / squares[0]) : 0.0;
}

Vec3 positionOf(const ControlTarget& target)
{
    return TooN::makeVector(target.position[0], target.position[1], target.position[2]);
}

Vec3 applySim3(const TooN::SIM3<double>& pose, const Vec3& p)
{
    // Scale acts on the rotated point only; the translation is already in the units of the result.
    return pose.get_scale() * (pose.get_rotation() * p) + pose.get_translation();
}

// poseGraphCheck sets this to the key frame's current pose before it does anything else. When the
// check stops early, the matching therefore sees the unoptimised pose and not one left by an
// earlier fit.
const TooN::SIM3<double>& optimisedSceneToCamera(const Quince& q) { return q.mOptimization.referencePose; }

// In front of the camera within the sensor's range and inside the key frame's
// depth image, under its optimised scene-to-camera transform.
bool visibleWithOptimisedTransform(const Quince& q, const Vec3& scenePoint)
{
    // A key frame without a source camera has no image size to test against, so it sees no point
    // at all.
    if (!q.mSourceCamera)
        return false;
    // The depth image has half the camera's size in each direction, rounded down: a width of 1281
    // gives 640. The projected values are needed only for the call; the answer is its return
    // value.
    const CVD::ImageRef size(q.mSourceCamera->size.x >> 1, q.mSourceCamera->size.y >> 1);
    float u = 0, v = 0, x = 0, y = 0, z = 0;
    return q.projectScenePoint(scenePoint, 1, size, u, v, x, y, z, true);
}

// Adds w J^T J and w J^T r for the point p = T(s) under T <- exp(delta) T
// (translation first, then rotation).
template <typename Real>
void accumulate(const Vec3& p, const Vec3& residual, double w, Matrix6& A, Vector6& b)
{
    // Real sets the precision of the Jacobian's entries alone: the start estimate uses float, the
    // chess-corner iterations double. The sums are formed in double either way.
    TooN::Matrix<3, 6, Real> J = TooN::Zeros;
    const Real x = Real(p[0]), y = Real(p[1]), z = Real(p[2]);
    // Columns 0 to 2 are the translation, columns 3 to 5 the derivative of the cross product of
    // the turn with p. For p = (0, 0, 1000), a turn of 0.001 about y moves x by 0.001 * 1000 = 1
    // mm, which is the entry z in column 4.
    J[0][0] = 1; J[0][4] = z;  J[0][5] = -y;
    J[1][1] = 1; J[1][3] = -z; J[1][5] = x;
    J[2][2] = 1; J[2][3] = y;  J[2][4] = -x;
    TooN::Matrix<3, 6, double> Jd;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            Jd[r][c] = double(J[r][c]);
    // Adds to what is there, so the caller must zero A and b before each round. The residual has
    // to be observed minus predicted; with the opposite sign the step would lead away from the
    // sightings.
    A += w * (Jd.T() * Jd);
    b += w * (Jd.T() * residual);
}

bool finite(const TooN::SE3<double>& T)
{
    const TooN::Matrix<3, 3, double>& R = T.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        if (!std::isfinite(T.get_translation()[r]))
            return false;
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(R[r][c]))
                return false;
    }
    return true;
}

// T <- exp(delta) T; false when the solve gave no finite step.
bool solveAndUpdate(const Matrix6& A, const Vector6& b, TooN::SE3<double>& T)
{
    // Points that leave a direction of motion open make A singular, and the solve may then yield
    // infinities or NaN. The loop below catches these before T is touched, so a refused step
    // leaves the caller's transform as it was.
    TooN::Cholesky<6, double> cholesky(A);
    const Vector6 delta = cholesky.backsub(b);
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(delta[i]))
            return false;
    // The step multiplies from the left because accumulate takes its derivatives at the already
    // transformed point.
    T = TooN::SE3<double>::exp(delta) * T;
    return true;
}

// A mirrored survey: the third column negated, so T(s) = R (x, y, -z) + t.
// TooN's SO3 only takes a matrix through a coercion that insists on a
// rotation, so the columns are negated in place.
void mirrorThirdColumn(TooN::SE3<double>& T)
{
    // The write goes through a reference to the matrix held inside T, so T itself changes. Its
    // determinant is -1 afterwards, but its columns stay orthonormal, and a later rotation from
    // the left keeps the mirroring.
    auto& R = const_cast<TooN::Matrix<3, 3, double>&>(T.get_rotation().get_matrix());
    for (int r = 0; r < 3; ++r)
        R[r][2] = -R[r][2];
}

// One sighting of a known target. The surveyed position has its z already negated for a
// left-handed survey, the observed one is in scene coordinates, and the target index lets
// targetsSpanAPlane recognise repeated sightings.
struct Pair {
    Vec3 surveyed;
    Vec3 observed;
    int target = -1;
};

// One match as the least-squares step needs it. Both points are in scene coordinates, the target
// already moved by the T_ of this iteration. Record i belongs to entry i of matches_, so neither
// list may be filtered or sorted alone while the iteration runs.
struct InlierRecord {
    Vec3 target;
    Vec3 observation;
    float distanceSq = 0.0f;
    float weight = 0.0f;
    int keyFrame = -1;
    int observationIndex = -1;
};

class Fit {
public:
    // Dereferences the list and the figures, so both must be checked for null beforehand. The
    // object keeps references to the caller's data, which must outlive it.
    Fit(FitInputs& in, bool leftHanded, bool aprilTagMode, std::vector<ControlTargetMatch>& matches)
        : in_(in), keyFrames_(in.keyFrames), targets_(in.list->targets), figures_(*in.figures),
          leftHanded_(leftHanded), aprilTagMode_(aprilTagMode), matches_(matches)
    {
    }

    bool run();

private:
    bool isRealTarget(int index) const
    {
        // The range test comes first because the index may be -1 for an unassigned observation,
        // which would turn into a huge value in the cast.
        return index >= 0 && index < static_cast<int>(targets_.size()) && targets_[std::size_t(index)].isReal;
    }
    bool collectPairs();
    bool targetsSpanAPlane() const;
    bool initialEstimate();
    bool poseGraphCheck();
    bool finishAprilTagMode(bool checkPassed);
    bool runChessCornerIterations();
    bool finishChessCornerMode(bool checkPassed);
    bool fail(std::int32_t flag);
    bool store(bool checkPassed);
    void clearMatchingState();
    void findCandidates();
    void assignCandidates();
    void addLateMatches();
    void recordMatch(int target, int k, int l, float distanceSq);
    bool excluded(const ControlTarget& target, int k) const
    {
        return std::find(target.excludedQuinces.begin(), target.excludedQuinces.end(), k) !=
               target.excludedQuinces.end();
    }
    // Gives a reference so that callers can write the match fields in place. The indices are not
    // checked here; they must come from loops over the lists or from recorded matches.
    TargetObservation& observation(int k, int l) { return keyFrames_[std::size_t(k)]->mTargetObservations[std::size_t(l)]; }

    FitInputs& in_;
    std::vector<Quince*>& keyFrames_;
    std::vector<ControlTarget>& targets_;
    TargetFitMetaData& figures_;
    const bool leftHanded_;
    const bool aprilTagMode_;
    std::vector<ControlTargetMatch>& matches_;

    // Maps surveyed coordinates to scene coordinates. For a left-handed survey it includes the
    // mirroring from the end of initialEstimate onwards, so later code applies it to the surveyed
    // position as stored.
    TooN::SE3<double> T_;
    std::vector<Pair> pairs_;
    std::vector<InlierRecord> inliers_;
    // Squared distances of this iteration's matches that are 7.5 mm or more; the input of
    // inlierThresholdSq.
    std::vector<float> large_;
    int iteration_ = 0;
    // Set by poseGraphCheck and read in store, where it adds the flag that tells a single key
    // frame apart from a real failure of the check.
    bool singleKeyFrame_ = false;
};

bool Fit::fail(std::int32_t flag)
{
    // Bits are added to those already set, and the result is false so that a caller can report and
    // leave in one statement.
    figures_.errorFlags |= flag;
    return false;
}

bool Fit::run()
{
    if (keyFrames_.empty()) {
        Tlog::line().markError() << "Control-target fit: the scene has no key frames" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Control-target fit without key frames", 226);
    }
    // Has to be cleared before the first step that can fail: fail only adds bits, and store takes
    // a zero as success.
    figures_.errorFlags = 0;
    pairs_.reserve(100);
    inliers_.reserve(100);
    large_.reserve(100);
    matches_.reserve(100);
    if (!collectPairs())
        return fail(TargetFitMetaData::kTooFewMatches);
    if (!targetsSpanAPlane())
        return fail(TargetFitMetaData::kTooFewMatches | TargetFitMetaData::kTargetsOnOneLine);
    if (!initialEstimate()) {
        Tlog::line() << "Control-target fit: the start estimate is degenerate" << std::endl;
        return fail(TargetFitMetaData::kTooFewMatches);
    }
    // A failed check does not end the fit. The mode's finish still runs so that figures and
    // matches are filled, and store refuses the transform at the end. The check judges the start
    // estimate; chess-corner mode refines T_ after it.
    const bool checkPassed = poseGraphCheck();
    return aprilTagMode_ ? finishAprilTagMode(checkPassed) : finishChessCornerMode(checkPassed);
}

bool Fit::collectPairs()
{
    for (Quince* q : keyFrames_) {
        for (const TargetObservation& o : q->mTargetObservations) {
            const int t = o.cornerIndex;
            // An observation without a 3D point cannot place its target.
            if (!isRealTarget(t) || !hasValidPoint(o))
                continue;
            Vec3 s = positionOf(targets_[std::size_t(t)]);
            // Negating z turns a left-handed survey into a right-handed one, (1, 2, 3) into (1, 2,
            // -3), so that a proper rotation can map it onto the scene.
            if (leftHanded_)
                s[2] = -s[2];
            pairs_.push_back({s, q->mInversePose * cameraPoint(o), t});
        }
    }
    // Counts sightings, not targets: three views of one tag pass here and are refused by
    // targetsSpanAPlane.
    return pairs_.size() >= 3;
}

// Sightings of one target fix no more than one point: what counts is how
// the distinct targets of the pairs lie.
bool Fit::targetsSpanAPlane() const
{
    std::vector<int> targets;
    std::vector<Vec3> distinct;
    // Takes the surveyed position from a target's first pair; the other pairs of that target carry
    // the same one.
    for (const Pair& p : pairs_)
        if (std::find(targets.begin(), targets.end(), p.target) == targets.end()) {
            targets.push_back(p.target);
            distinct.push_back(p.surveyed);
        }
    const double spread = spreadAcrossBestLine(distinct);
    if (spread >= kLeastSpreadAcrossLine)
        return true;
    Tlog::line().markError() << "Control-target fit: the " << distinct.size()
                             << " distinct targets lie on one line (spread across it " << spread << " of the least "
                             << kLeastSpreadAcrossLine << "); a fit needs three that do not" << std::endl;
    return false;
}

bool Fit::initialEstimate()
{
    // At least three pairs are certain here because collectPairs has succeeded, so the divisions
    // by n hold.
    const double n = static_cast<double>(pairs_.size());
    Vec3 sMean = TooN::Zeros, oMean = TooN::Zeros;
    for (const Pair& p : pairs_) {
        sMean += p.surveyed / n;
        oMean += p.observed / n;
    }
    TooN::Matrix<3, 3, double> H = TooN::Zeros;
    // Observed times surveyed, in this order, makes U D V^T the rotation from survey to scene;
    // swapping the factors would give its inverse.
    for (const Pair& p : pairs_)
        H += (p.observed - oMean).as_col() * (p.surveyed - sMean).as_row();
    TooN::GR_SVD<3, 3, double> svd(H);
    svd.reorder();
    const TooN::Matrix<3, 3, double> U = svd.get_U();
    const TooN::Matrix<3, 3, double> V = svd.get_V();
    TooN::Matrix<3, 3, double> D = TooN::Identity;
    // Nearly flat targets or noise can make the best orthogonal matrix a reflection. Then D
    // becomes diag(1, 1, -1), which flips the direction of the smallest singular value, where it
    // costs least. This is why the values are reordered first.
    D[2][2] = TooN::determinant(U * V.T()) < 0 ? -1.0 : 1.0;
    const TooN::SO3<double> R(U * D * V.T());
    // The translation carries the surveyed centroid exactly onto the observed one.
    T_ = TooN::SE3<double>(R, oMean - R * sMean);
    if (!finite(T_))
        return false;

    const int rounds = aprilTagMode_ ? 2 : 4;
    std::vector<double> squared(pairs_.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < pairs_.size(); ++i)
            squared[i] = TooN::norm_sq(pairs_[i].observed - T_ * pairs_[i].surveyed);
        // The copy is sorted so that squared[i] keeps belonging to pairs_[i] for the weights
        // below.
        std::vector<double> sorted = squared;
        std::sort(sorted.begin(), sorted.end());
        // The upper median for an even count: of four values it is the third smallest.
        const double median = sorted[sorted.size() / 2];
        // With a floor of 20 mm, sightings within 20 mm keep full weight even when the rest agree
        // far better.
        const double sigma = std::max(robustScale(3.0 * n, 6.0, std::sqrt(median), 0.5), 20.0);
        Matrix6 A = TooN::Zeros;
        Vector6 b = TooN::Zeros;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            const Vec3 p = T_ * pairs_[i].surveyed;
            // Chess corners beyond sigma lose weight with the square of their distance: with sigma
            // 20 and a residual of 40 mm, the weight is 400 / 1600 = 0.25. The test for zero
            // avoids a division by zero for an exact hit. AprilTags all count fully.
            const double w = aprilTagMode_ || squared[i] <= 0.0 ? 1.0 : std::min(1.0, sigma * sigma / squared[i]);
            accumulate<float>(p, pairs_[i].observed - p, w, A, b);
        }
        if (!solveAndUpdate(A, b, T_))
            return false;
    }
    // Comes after the last round because the pairs hold negated z values, for which T_ must be a
    // proper rotation. From here on T_ takes the survey as stored.
    if (leftHanded_)
        mirrorThirdColumn(T_);
    return finite(T_);
}

bool poseGraphAvailableLogged(const PoseGraphCheck* check)
{
    if (check != nullptr)
        return true;
    Tlog::line().markError() << "Control-target fit: no pose-graph optimisation is available, the check fails"
                             << std::endl;
    return false;
}

bool Fit::poseGraphCheck()
{
    // The optimisation starts from the key frames' current poses.
    for (Quince* q : keyFrames_) {
        // Done before each early return below, since the finishing code reads referencePose
        // whether or not the optimisation ran.
        q->mOptimization.pose = q->mPose;
        q->mOptimization.referencePose = q->mPose;
    }
    // The scan's first key frame holds the graph in place, so a scan of one
    // key frame leaves the optimisation nothing to move and the check
    // nothing to measure: that, not the targets, is why such a fit is
    // refused.
    if (keyFrames_.size() < 2) {
        singleKeyFrame_ = true;
        Tlog::line().markError() << "Control-target fit: the scan has one key frame; the fit is checked against the "
                                    "scan's pose graph, which needs two key frames or more"
                                 << std::endl;
        return false;
    }
    if (!poseGraphAvailableLogged(in_.poseGraph))
        return false;
    PoseGraphStatistics stats;
    // Receives the start estimate and, besides the statistics, updates the optimised transforms
    // that the chess-corner matching then projects through.
    if (!in_.poseGraph->optimize(T_, stats)) {
        Tlog::line().markError() << "Control-target fit: the pose-graph optimisation did not run" << std::endl;
        return false;
    }
    const bool passed = poseGraphChangesAcceptable(stats);
    Tlog::line() << "Control-target fit: pose-graph check " << (passed ? "passed" : "failed") << ": rotation mean "
                 << stats.meanRotationChange << " max " << stats.maxRotationChange << ", translation mean "
                 << stats.meanTranslationChange << " max " << stats.maxTranslationChange << std::endl;
    return passed;
}

// The transform goes to the scene only when the check passed and the
// residuals stay within their bounds; a refused one is kept beside the
// figures so that the user can see what was rejected.
bool Fit::store(bool checkPassed)
{
    const bool finiteFigures = std::isfinite(figures_.RMS) && std::isfinite(figures_.rawRMS) &&
                               std::isfinite(figures_.maxDev);
    // Tested ahead of the bounds, so a NaN or infinite result reaches neither the scene's
    // transform nor the rejected one.
    if (!finite(T_) || !finiteFigures) {
        Tlog::line().markError() << "Control-target fit: the result is not finite" << std::endl;
        return fail(TargetFitMetaData::kTooFewMatches);
    }
    const ResidualBounds bounds = residualBounds(aprilTagMode_);
    // Stored before the verdict because refusalReason prints the bounds next to the measured
    // values.
    figures_.residualBound = bounds.rms;
    figures_.largestDeviationBound = bounds.largest;
    // The pose-graph check sees only whether pulling the scan onto the
    // targets bends it; a scan of few key frames follows wrong coordinates
    // without bending, which only the residuals tell.
    const bool residualsWithinBounds = figures_.RMS < bounds.rms && figures_.maxDev <= bounds.largest;
    // The RMS bound is strict and the other is not: with AprilTags an RMS of exactly 7.5 mm is
    // refused, while a single sighting at exactly 33 mm is accepted.
    if (!residualsWithinBounds)
        Tlog::line().markError() << "Control-target fit: the sightings lie RMS " << figures_.RMS << " mm (largest "
                                 << figures_.maxDev << " mm) from the surveyed targets; "
                                 << (aprilTagMode_ ? "AprilTags" : "chess corners") << " are measured to under "
                                 << bounds.rms << " mm RMS and " << bounds.largest
                                 << " mm each: the fit is refused" << std::endl;
    if (!checkPassed || !residualsWithinBounds) {
        figures_.hasRejectedTransform = true;
        figures_.rejectedTransform = T_;
        // Causes add up: one key frame with good residuals gives the pose-graph and
        // single-key-frame bits together, and bad residuals add a third.
        return fail((checkPassed ? 0 : TargetFitMetaData::kPoseGraphCheckFailed) |
                    (singleKeyFrame_ ? TargetFitMetaData::kSingleKeyFrame : 0) |
                    (residualsWithinBounds ? 0 : TargetFitMetaData::kResidualsAboveBound));
    }
    figures_.hasRejectedTransform = false;
    *in_.transform = T_;
    return figures_.errorFlags == 0;
}

bool Fit::finishAprilTagMode(bool checkPassed)
{
    for (ControlTarget& target : targets_)
        target.resetFit();
    matches_.clear();
    for (std::size_t k = 0; k < keyFrames_.size(); ++k) {
        std::vector<TargetObservation>& list = keyFrames_[k]->mTargetObservations;
        for (std::size_t l = 0; l < list.size(); ++l) {
            TargetObservation& o = list[l];
            const int t = targetIndexOf(o);
            // The same filter as in collectPairs, so the matches are exactly the sightings that
            // shaped the fit.
            if (!isRealTarget(t) || !hasValidPoint(o))
                continue;
            ControlTarget& target = targets_[std::size_t(t)];
            usedFlagOf(o) = 1;
            assignedTargetOf(o) = t;
            // A later sighting overwrites an earlier one. A tag seen in key frames 0, 2 and 5 adds
            // three matches, but its own record ends up naming key frame 5.
            target.matchedQuince = static_cast<int>(k);
            target.matchedObservation = static_cast<int>(l);
            matches_.push_back({t, static_cast<int>(k), o.x, o.y, static_cast<int>(l), target.bestDistanceSq, 1.0f});
        }
    }
    // The figures are reset as a whole, so the flags are carried across by hand.
    const std::int32_t flags = figures_.errorFlags;
    figures_ = TargetFitMetaData{};
    figures_.errorFlags = flags;
    // Counts targets with at least one sighting, not the sightings.
    figures_.numMatched = static_cast<int>(std::count_if(targets_.begin(), targets_.end(),
                                                         [](const ControlTarget& t) { return t.matchedQuince >= 0; }));
    figures_.targets2DMatched = 0;
    figures_.notFound = 0;
    figures_.targets2DNotMatched = 0;
    double sumSq = 0.0;
    for (const ControlTargetMatch& m : matches_) {
        const Quince& q = *keyFrames_[std::size_t(m.kfIndex)];
        // Measures in camera coordinates through the key frame's current pose, not the optimised
        // one, so the figure tells how the survey fits the scan as it stands.
        const Vec3 predicted = applySim3(q.mPose, T_ * positionOf(targets_[std::size_t(m.ctIndex)]));
        const double d = TooN::norm(cameraPoint(q.mTargetObservations[std::size_t(m.ccIndex)]) - predicted);
        figures_.maxDev = std::max(figures_.maxDev, static_cast<float>(d));
        sumSq += d * d;
    }
    figures_.rawRMS = matches_.empty() ? 0.0f : static_cast<float>(std::sqrt(sumSq / double(matches_.size())));
    // The measured figure in both outcomes: a fixed value would hide how
    // well the tags agree with the survey.
    figures_.RMS = figures_.rawRMS;
    figures_.mode = true;
    return store(checkPassed);
}

void Fit::clearMatchingState()
{
    inliers_.clear();
    large_.clear();
    matches_.clear();
    for (Quince* q : keyFrames_)
        q->resetTargetMatches();
    // The target indices supplied by the caller go too. The start estimate has already used them;
    // from here each iteration takes only T_ and the optimised poses from what came before.
    for (Quince* q : keyFrames_)
        for (TargetObservation& o : q->mTargetObservations)
            targetIndexOf(o) = -1;
    for (ControlTarget& target : targets_)
        target.resetFit();
}

// Gives each real target at most one candidate, its nearest sighting over all key frames. Two
// targets may pick the same observation; assignCandidates settles that.
void Fit::findCandidates()
{
    for (ControlTarget& target : targets_) {
        if (!target.isReal)
            continue;
        target.resetFit();
        // Set after resetFit, so that the comparison below starts from the sentinel.
        target.bestDistanceSq = kNoCandidate;
        const Vec3 q = T_ * positionOf(target);
        const TooN::Vector<3, float> qf = TooN::makeVector(float(q[0]), float(q[1]), float(q[2]));
        for (std::size_t k = 0; k < keyFrames_.size(); ++k) {
            const Quince& keyFrame = *keyFrames_[k];
            if (excluded(target, static_cast<int>(k)) || !visibleWithOptimisedTransform(keyFrame, q))
                continue;
            TargetObservation nearest;
            float distanceSq = 0.0f;
            if (!keyFrame.findNearestTargetObservation(qf, nearest, distanceSq, true, kLargestValidZ))
                continue;
            // With 300 mm in key frame 0 and 120 mm in key frame 4, 90000 is taken first and 14400
            // then replaces it. Exactly 350 mm is refused, and of equal distances the earlier key
            // frame's stays.
            if (distanceSq < kLargestMatchSq && distanceSq < target.bestDistanceSq) {
                target.bestDistanceSq = distanceSq;
                target.matchedQuince = static_cast<int>(k);
                target.matchedObservation = ownIndexOf(nearest);
            }
        }
    }
}

// Appends one entry each to inliers_ and matches_, which keeps the two lists parallel. Must be
// called before T_ is updated, because the record stores the target as moved by the current T_.
void Fit::recordMatch(int target, int k, int l, float distanceSq)
{
    TargetObservation& o = observation(k, l);
    usedFlagOf(o) = 1;
    o.bestDistance = distanceSq;
    assignedTargetOf(o) = target;
    const Quince& q = *keyFrames_[std::size_t(k)];
    InlierRecord record;
    record.target = T_ * positionOf(targets_[std::size_t(target)]);
    // Brings the sighting back into the scene through the optimised transform, so that sightings
    // from different key frames enter one common least-squares step.
    record.observation = optimisedSceneToCamera(q).inverse() * cameraPoint(o);
    record.distanceSq = distanceSq;
    record.weight = weightOf(o);
    record.keyFrame = k;
    record.observationIndex = l;
    inliers_.push_back(record);
    if (distanceSq >= kSpreadFromSq)
        large_.push_back(distanceSq);
    matches_.push_back({target, k, o.x, o.y, l, distanceSq, weightOf(o)});
}

// Resolves observations claimed by several targets: the nearest target gets the observation, and
// the others lose their candidate for this iteration without a second choice.
void Fit::assignCandidates()
{
    for (std::size_t k = 0; k < keyFrames_.size(); ++k) {
        const std::size_t count = keyFrames_[k]->mTargetObservations.size();
        for (std::size_t l = 0; l < count; ++l) {
            int best = -1;
            for (std::size_t t = 0; t < targets_.size(); ++t) {
                const ControlTarget& target = targets_[t];
                if (!target.isReal || target.matchedQuince != int(k) || target.matchedObservation != int(l) ||
                    target.bestDistanceSq >= kNoCandidate)
                    continue;
                // Strictly smaller, so the lower target index wins a tie.
                if (best < 0 || target.bestDistanceSq < targets_[std::size_t(best)].bestDistanceSq)
                    best = static_cast<int>(t);
            }
            if (best < 0)
                continue;
            for (std::size_t t = 0; t < targets_.size(); ++t) {
                ControlTarget& other = targets_[t];
                if (int(t) != best && other.isReal && other.matchedQuince == int(k) &&
                    other.matchedObservation == int(l)) {
                    // If targets 3 and 8 claim one observation at 40 mm and 90 mm, target 3 keeps
                    // it and target 8 is cleared. From the third iteration on, target 8 can still
                    // gain a free observation in addLateMatches.
                    other.resetFit();
                    other.bestDistanceSq = kNoCandidate;
                }
            }
            recordMatch(best, static_cast<int>(k), static_cast<int>(l), targets_[std::size_t(best)].bestDistanceSq);
        }
    }
}

// Searches the other way round, from each free observation to its nearest visible target. A target
// that already has a match can be chosen again, so this is how one target gains sightings in
// several key frames.
void Fit::addLateMatches()
{
    for (std::size_t k = 0; k < keyFrames_.size(); ++k) {
        const Quince& q = *keyFrames_[k];
        const std::size_t count = q.mTargetObservations.size();
        for (std::size_t l = 0; l < count; ++l) {
            TargetObservation& o = observation(int(k), int(l));
            if (assignedTargetOf(o) >= 0 || !hasValidPoint(o))
                continue;
            float best = kNoCandidate;
            int chosen = -1;
            for (std::size_t t = 0; t < targets_.size(); ++t) {
                const ControlTarget& target = targets_[t];
                if (!target.isReal || excluded(target, int(k)))
                    continue;
                const Vec3 predicted = T_ * positionOf(target);
                if (!visibleWithOptimisedTransform(q, predicted))
                    continue;
                const float d2 = static_cast<float>(
                    TooN::norm_sq(cameraPoint(o) - applySim3(optimisedSceneToCamera(q), predicted)));
                // A tighter limit than for candidates: 170 mm instead of 350 mm.
                if (d2 < kLateMatchSq && d2 < best) {
                    best = d2;
                    chosen = static_cast<int>(t);
                }
            }
            if (chosen >= 0)
                recordMatch(chosen, int(k), int(l), best);
        }
    }
}

bool Fit::runChessCornerIterations()
{
    for (iteration_ = 0; iteration_ < kChessIterations; ++iteration_) {
        clearMatchingState();
        findCandidates();
        // Late matches must follow this step, since they take only observations that it left
        // unassigned.
        assignCandidates();
        // The first two iterations run with one sighting per target at most; once T_ has been
        // refined twice, the remaining observations may join.
        if (iteration_ >= 2)
            addLateMatches();
        if (inliers_.size() < 3) {
            matches_.clear();
            return fail(TargetFitMetaData::kTooFewMatches);
        }
        const float threshold = inlierThresholdSq(large_, static_cast<int>(inliers_.size()));
        Matrix6 A = TooN::Zeros;
        Vector6 b = TooN::Zeros;
        int kept = 0;
        double sumSq = 0.0;
        float maxDev = -1.0f;
        for (std::size_t i = 0; i < inliers_.size(); ++i) {
            const InlierRecord& r = inliers_[i];
            if (r.distanceSq > threshold) {
                // The entry is marked instead of erased so that index i stays valid for both
                // lists; finishChessCornerMode leaves marked entries out.
                matches_[i].ctIndex = -1;
                matches_[i].kfIndex = -1;
                TargetObservation& o = observation(r.keyFrame, r.observationIndex);
                assignedTargetOf(o) = -1;
                targetIndexOf(o) = -1;
                continue;
            }
            const double distance = std::sqrt(double(r.distanceSq));
            maxDev = std::max(maxDev, static_cast<float>(distance));
            sumSq += r.distanceSq;
            // The confidence enters squared, and beyond 100 mm the weight falls with the distance:
            // a score of 0.5 at 200 mm gives 0.25 * 0.5 = 0.125. An exact hit skips the division.
            const double w = double(r.weight) * double(r.weight) * (distance > 0.0 ? std::min(1.0, 100.0 / distance) : 1.0);
            accumulate<double>(r.target, r.observation - r.target, w, A, b);
            ++kept;
        }
        // The threshold can drop matches after the first count, so the minimum is tested again
        // before solving.
        if (kept < 3) {
            matches_.clear();
            return fail(TargetFitMetaData::kTooFewMatches);
        }
        // Distances as they were before this iteration's step. After a full run
        // finishChessCornerMode replaces both figures; they remain only when a later iteration
        // fails.
        figures_.RMS = static_cast<float>(std::sqrt(sumSq / kept));
        figures_.maxDev = maxDev;
        if (!solveAndUpdate(A, b, T_)) {
            Tlog::line().markError() << "Control-target fit: the matching step is degenerate" << std::endl;
            matches_.clear();
            return fail(TargetFitMetaData::kTooFewMatches);
        }
    }
    return true;
}

bool Fit::finishChessCornerMode(bool checkPassed)
{
    if (!runChessCornerIterations())
        return false;
    int observations = 0;
    for (Quince* q : keyFrames_) {
        // Makes the last iteration's assignment the lasting one; observations dropped as outliers
        // carry -1 over.
        for (TargetObservation& o : q->mTargetObservations)
            targetIndexOf(o) = assignedTargetOf(o);
        observations += static_cast<int>(q->mTargetObservations.size());
    }
    for (ControlTarget& target : targets_)
        target.resetFit();
    std::vector<ControlTargetMatch> kept;
    kept.reserve(matches_.size());
    for (const ControlTargetMatch& m : matches_) {
        // The two index tests must come first, because observation() would be called with -1 for a
        // marked entry. The last test drops a match whose observation no longer points to its
        // target.
        if (m.ctIndex < 0 || m.kfIndex < 0 || assignedTargetOf(observation(m.kfIndex, m.ccIndex)) != m.ctIndex)
            continue;
        kept.push_back(m);
        targets_[std::size_t(m.ctIndex)].matchedQuince = m.kfIndex;
        targets_[std::size_t(m.ctIndex)].matchedObservation = m.ccIndex;
    }
    figures_.targets2DMatched = static_cast<int>(kept.size());
    figures_.targets2DNotMatched = observations - static_cast<int>(kept.size());
    int matched = 0, notFound = 0;
    for (const ControlTarget& target : targets_) {
        if (target.matchedQuince >= 0 && target.matchedObservation >= 0) {
            ++matched;
            continue;
        }
        // An unmatched target counts as not found only if some key frame has it in view. One
        // outside every view adds to neither count.
        const Vec3 predicted = T_ * positionOf(target);
        if (std::any_of(keyFrames_.begin(), keyFrames_.end(),
                        [&](const Quince* q) { return visibleWithOptimisedTransform(*q, predicted); }))
            ++notFound;
    }
    figures_.numMatched = matched;
    figures_.notFound = notFound;
    // Measured anew because the last step moved T_ after the matches were recorded. The sum over
    // optimised poses becomes RMS, which store judges; the sum over current poses becomes rawRMS,
    // which is informative.
    double sumOpt = 0.0, sumRaw = 0.0;
    float maxDev = -1.0f;
    for (const ControlTargetMatch& m : kept) {
        const Quince& q = *keyFrames_[std::size_t(m.kfIndex)];
        const Vec3 predicted = T_ * positionOf(targets_[std::size_t(m.ctIndex)]);
        const Vec3 point = cameraPoint(q.mTargetObservations[std::size_t(m.ccIndex)]);
        const double dOpt = TooN::norm(point - applySim3(optimisedSceneToCamera(q), predicted));
        const double dRaw = TooN::norm(point - applySim3(q.mPose, predicted));
        maxDev = std::max(maxDev, static_cast<float>(dOpt));
        sumOpt += dOpt * dOpt;
        sumRaw += dRaw * dRaw;
    }
    // Keeps the division defined when no match is kept.
    const double n = std::max<double>(1.0, double(kept.size()));
    figures_.maxDev = maxDev;
    figures_.RMS = static_cast<float>(std::sqrt(sumOpt / n));
    figures_.rawRMS = static_cast<float>(std::sqrt(sumRaw / n));
    figures_.mode = false;
    // Replaces the working list, so the caller receives no entries marked with -1.
    matches_ = kept;
    return store(checkPassed);
}

} // namespace

// Takes its list by value because it sorts it; the caller's order stays as it was.
float inlierThresholdSq(std::vector<float> largeDistancesSq, int records)
{
    if (largeDistancesSq.empty())
        return kLargestMatchSq;
    std::sort(largeDistancesSq.begin(), largeDistancesSq.end());
    const double median = largeDistancesSq[largeDistancesSq.size() / 2];
    const double sigma = robustScale(7.0 * double(records), 6.0, std::sqrt(median), 3.0);
    // The lower limit is 33 mm squared. A sigma of 20 gives 400 and is raised to 1089, a sigma of
    // 50 gives 2500 and stays, and a sigma of 400 gives 160000 and is cut to 122500.
    return static_cast<float>(std::clamp(sigma * sigma, 1089.0, double(kLargestMatchSq)));
}

ResidualBounds residualBounds(bool aprilTagMode)
{
    if (aprilTagMode)
        return {7.5f, 33.0f};
    // The root of the largest squared match distance, 350 mm, so this bound follows the matching
    // limit if that is changed.
    return {25.0f, std::sqrt(kLargestMatchSq)};
}

std::string refusalReason(const TargetFitMetaData& figures)
{
    const std::int32_t flags = figures.errorFlags;
    if (flags == 0)
        return {};
    // Must be tested before the next flag, because run sets both for targets on one line and the
    // more general text would hide the cause.
    if (flags & TargetFitMetaData::kTargetsOnOneLine)
        return "the matched targets lie on one line";
    if (flags & TargetFitMetaData::kTooFewMatches)
        return "fewer than three targets were matched";
    // This flag comes together with the pose-graph one, so it too has to be tested ahead of the
    // general text at the end.
    if (flags & TargetFitMetaData::kSingleKeyFrame)
        return "the scan has one key frame, too few to check the fit";
    std::ostringstream reason;
    // Fixes the decimal point, so the text does not change with the program's global locale.
    reason.imbue(std::locale::classic());
    reason << std::fixed << std::setprecision(1);
    if (flags & TargetFitMetaData::kResidualsAboveBound) {
        reason << "the targets lie RMS " << figures.RMS << " mm (largest " << figures.maxDev
               << " mm) from where the scan sees them, more than the " << figures.residualBound << " mm RMS and "
               << figures.largestDeviationBound << " mm that the measurements allow";
        if (flags & TargetFitMetaData::kPoseGraphCheckFailed)
            reason << ", and the fit fails the pose-graph check";
        return reason.str();
    }
    return "the fit fails the pose-graph check";
}

bool poseGraphChangesAcceptable(const PoseGraphStatistics& stats)
{
    // A NaN in any statistic makes its comparison false and so fails the check, as does a value
    // exactly on its limit, such as a largest translation change of 80 mm.
    return stats.meanRotationChange < 0.008 && stats.maxRotationChange < 0.03 && stats.meanTranslationChange < 20.0 &&
           stats.maxTranslationChange < 80.0;
}

bool fitControlTargets(FitInputs& inputs, bool leftHanded, bool aprilTagMode, std::vector<ControlTargetMatch>& matches)
{
    // Checked before Fit is built, because its constructor dereferences the list and the figures.
    // A null poseGraph is allowed and only makes the check fail.
    if (inputs.list == nullptr || inputs.figures == nullptr || inputs.transform == nullptr)
        GS_RAISE_INTERNAL_ERROR("Control-target fit without its records", 441);
    Fit fit(inputs, leftHanded, aprilTagMode, matches);
    return fit.run();
}

} // namespace control_targets
