// track-sequence SEQUENCE_DIR OUT.txt
//
// Runs the engine's per-frame step (new model on the first frame, tracking,
// relocalisation after a loss) over a folder of the RGB-D sequence layout and
// writes the estimated trajectory in the form of groundtruth.txt ("timestamp
// tx ty tz qx qy qz qw", camera to world, metres) to OUT.txt, and the tracking
// status per frame ("timestamp status mode", status 0 lost or searching, 1
// good, 2 degraded) to OUT.txt with ".status" appended. Frames whose colour
// differs in size from the depth are resampled onto the depth grid (nearest
// pixel, registration not corrected). The summary of the run (losses,
// degraded frames, relocalisations, key frames, trajectory error when the
// folder has ground truth, the step's wall time) goes to standard output,
// followed by the key-frame count and the process's peak memory.

#include <cmath>
#include <filesystem>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

#include <sys/resource.h>

#include <TooN/so3.h>

#include "bench/SequenceTracking.h"
#include "drivers/playback/RgbdSequenceFolder.h"

namespace {

// x y z w of a rotation matrix.
void quaternion(const TooN::Matrix<3, 3, double>& r, double q[4])
{
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0.0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q[3] = 0.25 / s;
        q[0] = (r(2, 1) - r(1, 2)) * s;
        q[1] = (r(0, 2) - r(2, 0)) * s;
        q[2] = (r(1, 0) - r(0, 1)) * s;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2));
        q[3] = (r(2, 1) - r(1, 2)) / s;
        q[0] = 0.25 * s;
        q[1] = (r(0, 1) + r(1, 0)) / s;
        q[2] = (r(0, 2) + r(2, 0)) / s;
    } else if (r(1, 1) > r(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2));
        q[3] = (r(0, 2) - r(2, 0)) / s;
        q[0] = (r(0, 1) + r(1, 0)) / s;
        q[1] = 0.25 * s;
        q[2] = (r(1, 2) + r(2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1));
        q[3] = (r(1, 0) - r(0, 1)) / s;
        q[0] = (r(0, 2) + r(2, 0)) / s;
        q[1] = (r(1, 2) + r(2, 1)) / s;
        q[2] = 0.25 * s;
    }
}

// The most memory the process has held, in whole megabytes (kernel's count).
long peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;  // ru_maxrss is in kilobytes on Linux
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: track-sequence SEQUENCE_DIR OUT.txt" << std::endl;
        return 2;
    }
    try {
        const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(argv[1]);
        std::ofstream trajectory(argv[2]);
        std::ofstream status(std::string(argv[2]) + ".status");
        if (!trajectory || !status) {
            std::cerr << "track-sequence: cannot write " << argv[2] << std::endl;
            return 1;
        }
        trajectory << "# timestamp tx ty tz qx qy qz qw (camera to world, metres)\n" << std::setprecision(9);
        status << "# timestamp status mode\n" << std::setprecision(9);
        std::cerr << "track-sequence: tracking " << sequence.pairs().size() << " frames" << std::endl;
        const auto outcomes = tracksequence::trackSequence(sequence, 2, [](std::size_t done, std::size_t total) {
            if (done % 50 == 0)
                std::cerr << "track-sequence: " << done << " / " << total << " frames" << std::endl;
        });
        for (const tracksequence::FrameOutcome& o : outcomes) {
            double q[4];
            quaternion(o.cameraToWorld.get_rotation().get_matrix(), q);
            const TooN::Vector<3, double> p = o.cameraToWorld.get_translation();
            trajectory << o.timestamp << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << q[0] << ' ' << q[1]
                       << ' ' << q[2] << ' ' << q[3] << '\n';
            status << o.timestamp << ' ' << o.status << ' ' << o.mode << '\n';
        }
        const tracksequence::TrackingSummary summary = tracksequence::summarise(sequence, outcomes);
        tracksequence::printSummaryHeader(std::cout, "sequence");
        tracksequence::printSummaryRow(std::cout, std::filesystem::path(argv[1]).filename().string(), summary);
        // What a long scan costs: the tracker's memory grows with its key frames.
        std::cout << "key frames: " << summary.keyFrames << "\npeak memory: " << peakResidentMegabytes() << " MB"
                  << std::endl;
        const std::size_t done = outcomes.size();
        std::cerr << "track-sequence: " << done << " frames tracked" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "track-sequence: " << e.what() << std::endl;
        return 1;
    }
}
