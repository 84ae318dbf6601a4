#pragma once

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

class ThreadPool;

// The regularisation of a key frame's depth correction image after a depth
// pass: solves (diag(H) + L) d = -L x for the change d of the corrections x
// by conjugate gradients with a Jacobi preconditioner, L being the weighted
// Laplacian of the 4-neighbour pixel grid (wx: weight of the edge to the
// right-hand neighbour, wy: to the pixel below). Strong evidence (large H)
// holds a pixel's correction; elsewhere the corrections are smoothed, except
// across edges whose weights the caller has lowered.
//
// One workspace serves every key frame whose images fit its capacity; a
// solve allocates nothing. Solves must not overlap (the caller serialises
// them), since they share the workspace.
class PoSmoothingSolver {
public:
    explicit PoSmoothingSolver(CVD::ImageRef capacity);

    // Clears the last column of wx and the last row of wy (no edge leaves
    // the image), then solves with tolerance 0.0005 over the common size of
    // the four images. Refuses an empty capacity or images larger than it.
    void smooth(CVD::BasicImage<float>& x, CVD::BasicImage<float>& H, CVD::BasicImage<float>& wx,
                CVD::BasicImage<float>& wy, int iterationLimit, unsigned char threads, ThreadPool* pool);

    // Adds the solution to x; at most iterationLimit iterations, stopping
    // once the residual norm falls below tolerance times the initial one.
    void solve(CVD::SubImage<float>& x, const CVD::SubImage<float>& H, const CVD::SubImage<float>& wx,
               const CVD::SubImage<float>& wy, CVD::ImageRef size, int iterationLimit, double tolerance,
               unsigned char threads, ThreadPool* pool);

    // y = (withData ? H v : 0) + L v over `size`. In parallel the rows but the
    // last are cut into 2 * threads stripes run in two waves (even stripes
    // first), since a stripe also writes the first row of the next one.
    static void applySystem(const CVD::SubImage<float>& v, CVD::SubImage<float>& y, const CVD::SubImage<float>& H,
                            const CVD::SubImage<float>& wx, const CVD::SubImage<float>& wy, CVD::ImageRef size,
                            bool withData, unsigned char threads, ThreadPool* pool);

    CVD::ImageRef capacity() const { return mCapacity; }

    static constexpr double kTolerance = 0.0005;
    static constexpr int kTrueResidualInterval = 50;
    static constexpr float kPreconditionerRegulariser = 0.001f;

private:
    CVD::ImageRef mCapacity;
    CVD::Image<float> mPreconditioner;
    CVD::Image<float> mResidual;
    CVD::Image<float> mDirection;
    CVD::Image<float> mTemporary;
    CVD::Image<float> mSolution;
};

// a += b over the common size.
void addImageInPlace(CVD::SubImage<float>& a, const CVD::SubImage<float>& b);
// out = a - (b + c) over the common size of the three; always true.
bool subtractImages(const CVD::SubImage<float>& a, const CVD::SubImage<float>& b, CVD::SubImage<float>& out,
                    float c);
