#pragma once

// Tile-wise brightness compensation of the photometric residual: the mean of
// (frame - key-frame intensity) over the usable pixels of each tile of a grid
// is taken out of that tile's residuals.

#include <algorithm>
#include <vector>

#include "imaging/SubImage.h"
#include "tracking/align/AlignmentEvaluation.h"

namespace rgbdAlign {

// The rounded mean of each tile and the tile of each column and row.
struct TileMeans {
    std::vector<int> means;       // row-major over the grid
    std::vector<int> columnTile;  // per image column
    int tileHeight = 1;
    TileGrid grid{1, 1};

    const int* meansOfRow(int y) const { return means.data() + std::min(y / tileHeight, grid.y - 1) * grid.x; }
    // Takes the means out of one image row of residuals, leaving
    // `invalidResidual` as it is.
    void subtractFromRow(int y, short invalidResidual, short* residualRow, int width) const;
};

// Pixels whose intensity is 65535 in either image, or whose mask channel 1
// holds `rejectKey`, add nothing to their tile's mean. Means round half up
// from the float quotient; the grid's last row and column of tiles take the
// remainder.
TileMeans tileBrightnessMeans(const CVD::SubImage<unsigned short>& reference, const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, CVD::ImageRef size);

// The means taken and subtracted over the whole residual image; residuals
// equal to `invalidResidual` stay as they are.
void compensateTileBrightness(const CVD::SubImage<unsigned short>& reference,
                              const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, short invalidResidual, CVD::SubImage<short>& residual);

} // namespace rgbdAlign
