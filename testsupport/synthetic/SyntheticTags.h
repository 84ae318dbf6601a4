#pragma once

#include <cstdint>
#include <filesystem>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

namespace synthetic {

// A printed 36-bit tag as a camera sees it face on: a white margin of one
// cell around the black border, then the 6 x 6 data cells, bit 35 of `code`
// at the top left, rows left to right, a set bit white. `topLeft` is the
// corner of the black border; cells are `cell` pixels wide. Returns the
// tag's centre in pixels (pixel centres at integer positions).
TooN::Vector<2, float> drawTag36(CVD::BasicImage<CVD::Rgb<unsigned char>>& image, std::uint64_t code,
                                 CVD::ImageRef topLeft, int cell);

// Copies the sequence in `from` to `to` with the tag drawn into every colour
// frame at the same image position (depth untouched): a tag the camera sees
// throughout, for tests of what finds tags in what the camera delivers.
// Returns the tag's centre in the colour frames.
TooN::Vector<2, float> copySequenceWithTag36(const std::filesystem::path& from, const std::filesystem::path& to, std::uint64_t code,
                           CVD::ImageRef topLeft, int cell);

} // namespace synthetic
