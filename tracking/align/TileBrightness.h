#pragma once

// Tile-wise brightness compensation of the photometric residual: the mean of
// (frame - key-frame intensity) over the usable pixels of each tile of a grid
// is taken out of that tile's residuals.

#include "imaging/SubImage.h"
#include "tracking/align/AlignmentEvaluation.h"

namespace rgbdAlign {

// Pixels whose intensity is 65535 in either image, or whose mask channel 1
// holds `rejectKey`, add nothing to their tile's mean; residuals equal to
// `invalidResidual` stay as they are. Means round half up from the float
// quotient; the grid's last row and column of tiles take the remainder.
void compensateTileBrightness(const CVD::SubImage<unsigned short>& reference,
                              const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, short invalidResidual, CVD::SubImage<short>& residual);

} // namespace rgbdAlign
