#pragma once

#include <TooN/TooN.h>

#include <vector>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"

class BufferAllocator;
class ThreadPool;

// Fixed parameter sets of the gradient keypoint detector, each run on an image
// whose missing values (65535) are marked: the gradients come from a copy with
// its small holes filled, the detector reads the unfilled image. The option
// flag is kept for callers and not read by the detector.
void detectBackupTrackerKeypoints(const CVD::BasicImage<unsigned short>& image, std::vector<CVD::ImageRef>& out,
                                  BufferAllocator* allocator, bool option, ThreadPool* pool);
void detectRelocKeypointsSparse(const CVD::BasicImage<unsigned short>& image, std::vector<CVD::ImageRef>& out,
                                BufferAllocator* allocator, bool option, ThreadPool* pool);
void detectRelocKeypointsDense(const CVD::BasicImage<unsigned short>& image, std::vector<CVD::ImageRef>& out,
                               BufferAllocator* allocator, bool option, ThreadPool* pool);

// Packed upper triangle of a symmetric 6 x 6 matrix, row by row.
using PackedSymmetric6 = TooN::Vector<21, double>;

// packed += v v^T (products in single precision, sums in double).
void addOuterProduct6(const TooN::Vector<6, float>& v, PackedSymmetric6& packed);

// One 2D-3D correspondence of a keypoint: the predicted normalised position
// (u, v) and depth z of its point in the camera, and where it was measured.
struct PointCorrespondence {
    float u = 0.0f;
    float v = 0.0f;
    float z = 1.0f;
    float measuredU = 0.0f;
    float measuredV = 0.0f;
};

// Adds the two image rows of one correspondence to the normal equations of a
// small rigid motion (translation, then rotation) of the camera-frame point.
void addPointToPoseSystem(const PointCorrespondence& c, PackedSymmetric6& packed, TooN::Vector<6, double>& rhs);

// The full symmetric matrix of a packed upper triangle.
TooN::Matrix<6, 6, double> expandPacked6(const PackedSymmetric6& packed);
