/*
 * Builds a registration table from two pinhole cameras and uses it to bring a colour image onto
 * the depth grid. registrationTableOf fills the table for a camera pair; registerColourByTable
 * then looks up each depth pixel in it and gathers one colour. The table must be prepared before
 * the gather, which otherwise raises an internal error.
 */
#include "imaging/kernels/ColourRegistration.h"

#include <algorithm>
#include <cstddef>

#include "core/InternalError.h"
#include "imaging/ColourConversions.h"
#include "drivers/CalibrationParameters.h"

namespace {

cameraDrivers::CalibrationParameters pinholeOf(const CameraIntrinsics& k, CVD::ImageRef size)
{
    cameraDrivers::CalibrationParameters p;
    p.fx = k.fx;
    p.fy = k.fy;
    p.cx = k.cx;
    p.cy = k.cy;
    p.width = size.x;
    p.height = size.y;
    return p;
}

} // namespace

RegistrationLUT registrationTableOf(const CameraIntrinsics& depth, CVD::ImageRef depthSize,
                                    const CameraIntrinsics& colour, CVD::ImageRef colourSize,
                                    const TooN::Vector<3, double>& depthToColourMm)
{
    RegistrationLUT table;
    table.prepare(pinholeOf(depth, depthSize), pinholeOf(colour, colourSize), depthToColourMm,
                  kRegistrationTableEntries);
    return table;
}

namespace CVD {

void registerColourByTable(const SubImage<unsigned short>& depth, const SubImage<Rgb<unsigned char>>& colour,
                           const RegistrationLUT& lut, SubImage<Rgb<unsigned char>>& colourOut)
{
    // Lookups below are bounded by mSize alone, so it has to agree with the storage.
    if (lut.mSize <= 0 || lut.mTable.size() != std::size_t(lut.mSize))
        GS_RAISE_INTERNAL_ERROR("Registration table does not hold its entries", registration_lines::kTableSize);
    const ImageRef size = depth.size();
    if (colourOut.size() != size)
        GS_RAISE_INTERNAL_ERROR("Registered colour needs the depth's size",
                                registration_lines::kColourGatherSizes);
    const Rgb<unsigned char> none = kNoColourKey;
    for (int y = 0; y < size.y; ++y) {
        // Starts again on each row, so a hole at the left edge never borrows depth from the row
        // above.
        int lastMeasured = 0;
        for (int x = 0; x < size.x; ++x) {
            const ImageRef at(x, y);
            // Depth beyond the table uses its last entry: with 16384 entries, 20000 is looked up
            // as 16383.
            const int measured = std::min<int>(depth[at], lut.mSize - 1);
            // Depths 0, 800, 0, 1200 along a row are looked up as 0, 800, 800, 1200, and the
            // leading 0 yields the key.
            const int t = measured > 0 ? measured : lastMeasured;
            ImageRef source;
            const bool seen = t > 0 && lut.targetPixel(x, y, t, colour.size(), source);
            colourOut[at] = seen ? colour[source] : none;
            if (measured > 0)
                lastMeasured = measured;
        }
    }
}

} // namespace CVD
