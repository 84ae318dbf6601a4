/*
 * Hands the scene optimisation a wrapper around the dense alignment pass. Each call runs the pass,
 * reads the photometric and geometric systems it left in the tracker state and stores the ratio of
 * their traces in two shared atomics. Unless both parts are wanted, it then overwrites the pass's
 * combined system with the chosen part's before returning it to the solve.
 */
#include "bench/PairTermSelection.h"

#include <atomic>
#include <optional>

#include "scene/AlignmentRecords.h"
#include "scene/OptimizationTerms.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/DenseAlignmentPass.h"

namespace pairterm {
namespace {

// Written by whichever thread ran the pass (the solve runs pairs in
// parallel), read by the probe between solves.
std::atomic<double> partRatio[2] = {0.0, 0.0};

} // namespace

void install(Part part)
{
    optimization_terms::setSingleAlignmentFunctional(
        [part](const AlignmentReferenceView& reference, const AlignmentTargetView& target,
               const TooN::SIM3<double>& start, int mode, int level, const float* keptFromFirst,
               const MestimatorSettings& settings, TrackerState& state,
               std::optional<optimization_terms::DenseAlignmentPass>* second) {
            // A pass made along with the first one leaves only the first
            // one's two systems in the state.
            if (part != Part::Both && second != nullptr)
                second->reset();
            optimization_terms::DenseAlignmentPass pass =
                rgbdAlign::denseAlignmentPass(reference, target, start, mode, level, keptFromFirst, settings,
                                              state, part == Part::Both ? second : nullptr);
            // A failed pass returns before its systems are read, so the stored ratios stay those
            // of an earlier success.
            if (!pass.ok)
                return pass;
            const AlignmentSystem& system = state.accumulator;
            const TooN::Matrix<7, 7, double> p = rgbdAlign::expandPackedMatrix(system.photometricMatrix);
            const TooN::Matrix<7, 7, double> g = rgbdAlign::expandPackedMatrix(system.geometricMatrix);
            // Block 0 sums the diagonal entries 0 to 2 and block 1 the entries 3 to 5; entry 6 is
            // left out. Traces of 6 and 2 store a ratio of 3, and a geometric trace of zero stores
            // 0 instead of dividing by it.
            for (int block = 0; block < 2; ++block) {
                double tp = 0.0, tg = 0.0;
                for (int k = 3 * block; k < 3 * block + 3; ++k) {
                    tp += p(k, k);
                    tg += g(k, k);
                }
                partRatio[block].store(tg > 0.0 ? tp / tg : 0.0);
            }
            if (part == Part::Both)
                return pass;
            const bool photometric = part == Part::Photometric;
            // The accumulated systems have seven parameters; the solve gets the leading six.
            pass.H = (photometric ? p : g).slice<0, 0, 6, 6>();
            pass.g = (photometric ? system.photometricRhs : system.geometricRhs).slice<0, 6>();
            // Index 0 holds the photometric rows and index 1 the geometric ones, so the part not
            // kept is the one zeroed.
            for (TooN::Vector<7, float>& row : pass.derivatives[photometric ? 1 : 0])
                row = TooN::Zeros;
            return pass;
        });
}

double lastPartRatio(int block) { return partRatio[block == 0 ? 0 : 1].load(); }

} // namespace pairterm
