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
    int tileWidth = 1;
    TileGrid grid{1, 1};

    // The columns [first, end) of tile column t in a row `width` wide.
    int firstColumnOfTile(int t) const { return t * tileWidth; }
    int endColumnOfTile(int t, int width) const
    {
        return t == grid.x - 1 ? width : std::min(width, (t + 1) * tileWidth);
    }
    int firstTileOfRow(int y) const { return std::min(y / tileHeight, grid.y - 1) * grid.x; }
    const int* meansOfRow(int y) const { return means.data() + firstTileOfRow(y); }
    // The image rows [first, end) of tile row `tileRow` of an image `height` rows high.
    int firstRowOfTileRow(int tileRow) const { return tileRow * tileHeight; }
    int endRowOfTileRow(int tileRow, int height) const
    {
        return tileRow == grid.y - 1 ? height : (tileRow + 1) * tileHeight;
    }
    // Takes the means out of one image row of residuals, leaving
    // `invalidResidual` as it is.
    void subtractFromRow(int y, short invalidResidual, short* residualRow, int width) const;
};

// The grid laid over an image of `size` (the tile of each column, the rows of
// a tile), every mean 0.
TileMeans tileLayout(TileGrid grid, CVD::ImageRef size);

// Adds the differences of one image row's usable pixels (as below) into the
// sums and counts of its tiles (grid-sized, row-major).
void addRowToTileSums(const TileMeans& tiles, int y, const unsigned short* reference, const unsigned short* key,
                      const TooN::Vector<2, unsigned char>* masks, unsigned char rejectKey, int width, int* sums,
                      int* counts);

// The means of one row of tiles from their sums, once all its image rows are in.
void finishTileRow(TileMeans& tiles, int tileRow, const int* sums, const int* counts);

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
