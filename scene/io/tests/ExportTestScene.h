#pragma once

// Small synthetic scenes for the export tests, with the expected points
// computed independently of the extraction code (plain double arithmetic).

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "scene/io/PointExtraction.h"

namespace exporttest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The E57 file's XML section: its page checksums and random GUIDs differ
// from run to run, its numbers must not.
inline std::string e57XmlWithoutGuids(const std::string& path)
{
    const std::string physical = readFile(path);
    std::string logical;
    for (std::size_t page = 0; page + 1024 <= physical.size(); page += 1024)
        logical.append(physical, page, 1020);
    const std::size_t start = logical.find("<?xml");
    const std::size_t end = logical.find("</e57Root>");
    if (start == std::string::npos || end == std::string::npos)
        return "no XML section in " + path;
    std::string xml = logical.substr(start, end - start);
    for (std::size_t at = xml.find("<guid"); at != std::string::npos; at = xml.find("<guid", at + 1)) {
        const std::size_t open = xml.find('{', at);
        const std::size_t close = xml.find('}', open);
        if (open == std::string::npos || close == std::string::npos)
            break;
        xml.replace(open, close - open + 1, "{guid}");
    }
    return xml;
}

// A frame of w x h pixels at constant depth with distinct colours.
inline ExportFrame flatFrame(int w, int h, unsigned short depthMm, const TooN::SIM3<double>& pose = {})
{
    ExportFrame frame;
    frame.pose = pose;
    frame.intrinsics = {500.0f, 400.0f, (w - 1) / 2.0f, (h - 1) / 2.0f};
    frame.depth.resize(CVD::ImageRef(w, h));
    frame.color.resize(CVD::ImageRef(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            frame.depth[CVD::ImageRef(x, y)] = depthMm;
            frame.color[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(10 + x, 20 + y, 200);
        }
    return frame;
}

struct Expected {
    double x, y, z;
};

// The scan-space point of a pixel: pose is scan-to-camera, p_cam = s R p + t.
inline Expected scanPoint(const ExportFrame& frame, int x, int y)
{
    const auto& k = frame.intrinsics;
    const double d = frame.depth[CVD::ImageRef(x, y)];
    const double pc[3] = {(x - k[2]) / k[0] * d, (y - k[3]) / k[1] * d, d};
    const auto R = frame.pose.get_rotation().get_matrix();
    const auto t = frame.pose.get_translation();
    const double s = frame.pose.get_scale();
    Expected e{};
    double* out[3] = {&e.x, &e.y, &e.z};
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        for (int j = 0; j < 3; ++j)
            v += R[j][i] * (pc[j] - t[j]);  // R^T (p_cam - t)
        *out[i] = v / s;
    }
    return e;
}

// The point in an output system whose pose in scan coordinates is T, in units.
inline Expected outputPoint(const Expected& scan, const TooN::SE3<double>& T, double unitScale)
{
    const auto R = T.get_rotation().get_matrix();
    const auto t = T.get_translation();
    const double p[3] = {scan.x - t[0], scan.y - t[1], scan.z - t[2]};
    Expected e{};
    double* out[3] = {&e.x, &e.y, &e.z};
    for (int i = 0; i < 3; ++i)
        *out[i] = (R[0][i] * p[0] + R[1][i] * p[1] + R[2][i] * p[2]) / unitScale;
    return e;
}

inline double distance(const Expected& a, const Expected& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

inline TooN::SIM3<double> somePose(double angle, double tx, double scale = 1.0)
{
    return TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.1, angle, -0.2)), TooN::makeVector(tx, -50.0, 300.0), scale);
}

} // namespace exporttest
