#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include <array>

// What a ribbon reads of the scene view's frame settings.
struct RibbonViewSettings {
    float orthoBlend = 0.0f;  // 0 perspective .. 1 orthographic
    bool imageBased = false;  // logarithmic depth
};

// The seven local points, their stripe coordinates and the world frame of one
// ribbon: exposed so that the geometry can be checked without a draw.
struct LineRibbonGeometry {
    std::array<float, 21> positions{};  // world points, three floats each
    std::array<float, 7> stripes{};
    float width = 0;       // C, millimetres
    float headLength = 0;  // H
    TooN::Vector<3, double> start;  // after shortening to 20 m
    TooN::Vector<3, double> end;
};

// Builds the ribbon of a world segment seen from viewPose (world to camera)
// with the view camera's intrinsic matrix.
LineRibbonGeometry buildLineRibbon(TooN::Vector<3, double> start, TooN::Vector<3, double> end, bool pointed,
                                   const TooN::SE3<double>& viewPose, const TooN::Matrix<3, 3, double>& intrinsics,
                                   const RibbonViewSettings& settings, int dashCount);

// Draws a world segment as a flat ribbon with pointed ends that faces the
// viewer, keeps about 5 pixels of width, and is depth-tested 105 mm nearer the
// camera than it is. The GL state is restored afterwards. The program is built
// on first use and kept for the process.
void drawLineRibbon(const TooN::Vector<3, double>& start, const TooN::Vector<3, double>& end, bool pointed,
                    const float colour[4], const TooN::SE3<double>& viewPose, const float projection[16],
                    const TooN::Matrix<3, 3, double>& intrinsics, const RibbonViewSettings& settings, int dashCount);

// The pose as a column-major 4 x 4 matrix for GL.
std::array<float, 16> poseToMatrix(const TooN::SE3<double>& pose);
