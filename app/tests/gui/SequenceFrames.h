#pragma once

// Ties the key frames of a scan made from a playback sequence to the
// sequence's frames, and so to its true camera poses.

#include <cstddef>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

class Quince;

namespace programrun {

// The sequence frame a key frame was made from: the one whose colour image
// agrees best with the key frame's own on a grid of image positions.
std::size_t sequenceFrameOf(const std::vector<CVD::Image<CVD::Rgb<unsigned char>>>& colours, const Quince& keyFrame);

} // namespace programrun
