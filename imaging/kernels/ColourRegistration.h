#pragma once

// Colour onto the depth grid through the registration table that otherwise
// moves depth onto the colour grid (imaging/kernels/DepthRegistration.h), for
// tools that track on the depth camera's grid.

#include <TooN/TooN.h>

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"
#include "imaging/kernels/DepthRegistration.h"
#include "sensors/CameraIntrinsics.h"

namespace registration_lines {
inline constexpr int kColourGatherSizes = 8440;
} // namespace registration_lines

// Entries of the table for 16-bit millimetre depth: up to 16.383 m.
inline constexpr int kRegistrationTableEntries = 16384;

// The table of a depth and a colour camera at their image sizes, the colour
// camera's frame `depthToColourMm` (translation, millimetres) from the depth
// camera's: the model ignores lens distortion and any rotation between the
// two cameras, as the program's table registration does.
RegistrationLUT registrationTableOf(const CameraIntrinsics& depth, CVD::ImageRef depthSize,
                                    const CameraIntrinsics& colour, CVD::ImageRef colourSize,
                                    const TooN::Vector<3, double>& depthToColourMm);

namespace CVD {

// Depth pixel (x, y) takes the colour of the pixel its depth lands on
// (RegistrationLUT::targetPixel, the very mapping registerDepthByTable
// scatters depth with). A pixel without depth takes the colour that the
// depth measured last before it on its row would land on (holes mostly sit
// beside that surface). Pixels that land outside the colour image (the depth
// camera may see wider) or have nothing measured before them get the
// no-colour key (kNoColourKey), which the grey conversions turn into "no
// intensity". colourOut of the depth's size (kColourGatherSizes); the table
// must hold its entries (kTableSize).
void registerColourByTable(const SubImage<unsigned short>& depth, const SubImage<Rgb<unsigned char>>& colour,
                           const RegistrationLUT& lut, SubImage<Rgb<unsigned char>>& colourOut);

} // namespace CVD
