// track-sequence SEQUENCE_DIR OUT.txt
//
// Runs the engine's per-frame step (new model on the first frame, tracking,
// relocalisation after a loss) over a folder of the RGB-D sequence layout and
// writes the estimated trajectory in the form of groundtruth.txt ("timestamp
// tx ty tz qx qy qz qw", camera to world, metres) to OUT.txt, and the tracking
// status per frame ("timestamp status mode", status 0 lost or searching, 1
// good, 2 degraded) to OUT.txt with ".status" appended. Frames whose colour
// differs in size from the depth are resampled onto the depth grid (nearest
// pixel, registration not corrected).

#include <cmath>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

#include <TooN/so3.h>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

CVD::Image<CVD::Rgb<unsigned char>> onGrid(const CVD::Image<CVD::Rgb<unsigned char>>& colour, CVD::ImageRef size)
{
    if (colour.size() == size)
        return colour;
    CVD::Image<CVD::Rgb<unsigned char>> out(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            out[CVD::ImageRef(x, y)] = colour[CVD::ImageRef(x * colour.size().x / size.x, y * colour.size().y / size.y)];
    return out;
}

CVD::Image<unsigned short> inMillimetres(const CVD::Image<unsigned short>& depth, double unitsPerMetre)
{
    CVD::Image<unsigned short> out(depth.size());
    const double factor = 1000.0 / unitsPerMetre;
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x) {
            const double mm = std::round(depth[CVD::ImageRef(x, y)] * factor);
            out[CVD::ImageRef(x, y)] = mm > 0.0 && mm < 65535.0 ? static_cast<unsigned short>(mm) : 0;
        }
    return out;
}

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
        engine::LiveTrackingRig rig(sequence.depth.size, sequence.depth.intrinsics, 2);
        const auto pairs = sequence.pairs();
        std::size_t done = 0;
        for (const playback::FramePair& pair : pairs) {
            const CVD::Image<unsigned short> depth =
                inMillimetres(sequence.loadDepth(pair.depthIndex), sequence.depthUnitsPerMetre);
            rig.step(engine::processedFrame(onGrid(sequence.loadColour(pair.colourIndex), depth.size()), depth));
            const double t = sequence.colourFrames[pair.colourIndex].timestamp;
            const TooN::SE3<double> pose = engine::cameraToWorldMetres(rig.engine().currentPose);
            double q[4];
            quaternion(pose.get_rotation().get_matrix(), q);
            const TooN::Vector<3, double> p = pose.get_translation();
            trajectory << t << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << q[0] << ' ' << q[1] << ' ' << q[2]
                       << ' ' << q[3] << '\n';
            status << t << ' ' << rig.trackingStatus() << ' ' << static_cast<int>(rig.engine().trackingMode())
                   << '\n';
            if (++done % 50 == 0)
                std::cerr << "track-sequence: " << done << " / " << pairs.size() << " frames" << std::endl;
        }
        std::cerr << "track-sequence: " << done << " frames tracked" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "track-sequence: " << e.what() << std::endl;
        return 1;
    }
}
