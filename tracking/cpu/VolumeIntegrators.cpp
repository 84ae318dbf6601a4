/*
 * Owns the bytes of a voxel grid and passes each key frame's depth, with weights, to
 * denseVoxelizeQuince along with that grid.
 */
#include "tracking/cpu/VolumeIntegrators.h"

#include "core/InternalError.h"

CpuVolumeIntegrator::CpuVolumeIntegrator(int n)
{
    if (n <= 0)
        GS_RAISE_INTERNAL_ERROR("CpuVolumeIntegrator: the grid needs a positive size", 9);
    // The cast makes the whole product std::size_t: n = 1024 needs 2^31 bytes, more than a 32-bit
    // int holds. mGrid only points into mStorage, so the vector must not be reallocated
    // afterwards.
    mStorage.assign(2 * static_cast<std::size_t>(n) * n * n, 0);
    mGrid.n = n;
    mGrid.storage = mStorage.data();
}

void CpuVolumeIntegrator::integrate(const Quince& quince, const CVD::BasicImage<unsigned short>& depth,
                                    const CVD::BasicImage<unsigned char>* weight, const TooN::SIM3<double>& pose,
                                    float side, int n, int level, ThreadPool* pool, unsigned char parts,
                                    bool carving)
{
    if (n != mGrid.n)
        GS_RAISE_INTERNAL_ERROR("CpuVolumeIntegrator::integrate: resolution differs from the grid's", 25);
    const CVD::BasicImage<unsigned char>* weights = weight;
    if (weights == nullptr) {
        // The all-255 image is kept between calls and rebuilt only when the depth size changes.
        if (mFullWeight.size() != depth.size())
            mFullWeight = CVD::Image<unsigned char>(depth.size(), 255);
        weights = &mFullWeight;
    }
    denseVoxelizeQuince(mGrid, quince, depth, *weights, pose, side, n, level, pool, parts, carving);
}
