#pragma once

#include <vector>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

class BufferAllocator;
class ThreadPool;

// A bounded set of well-spread, corner-like pixels of a depth image for the
// backup tracker and the relocaliser: scored by the smaller eigenvalue of the
// depth-gradient structure tensor, kept where they are 3 x 3 maxima above a
// threshold and not edge-like, spaced apart and optionally capped per cell.

namespace CVD {

struct KeypointCandidate {
    int x;
    int y;
    float score;
};

// Positions in decreasing order of score. depth marks invalid pixels with
// 0xFFFF; gradients from computeDepthGradients. maxCount 0 means no limit;
// minSpacing below 1 means no spacing; cellSize or maxPerCell <= 0 means no
// per-cell cap. The tensor step is striped; the selection runs here. Work
// images come from the allocator and go back on every exit.
void detectGradientKeypoints(const Image<unsigned short>& depth, const BasicImage<TooN::Vector<2, short>>& gradients,
                             int maxCount, float minSpacing, float relFactor, float absMin, float scoreCap,
                             float minRatio, BufferAllocator* allocator, std::vector<ImageRef>& result, int window,
                             int cellSize, int maxPerCell, unsigned char nParts, ThreadPool* pool);

// Candidates: interior 3 x 3 maxima of score at or above
// T = max(absMin, relFactor min(max score, scoreCap)) with a non-zero
// denominator and score / denominator > minRatio; sorted by decreasing score,
// thinned so no two lie closer than minSpacing (when >= 1), at most maxCount
// (0 = no limit). work and maxima are scratch images of score's size.
void selectScoreMaxima(const BasicImage<float>& score, const BasicImage<float>& ratioDenominator, int maxCount,
                       double relFactor, double absMin, double scoreCap, double minSpacing, double minRatio,
                       BasicImage<float>& work, BasicImage<float>& maxima, std::vector<KeypointCandidate>& out);

// destination = replacement where source < threshold; returns how many.
unsigned int replaceBelowThreshold(const BasicImage<float>& source, float threshold, BasicImage<float>& destination,
                                   float replacement);

// destination = the largest source value of the 3 x 3 window, clipped to the
// image at the border.
void maxFilter3x3(const BasicImage<float>& source, BasicImage<float>& destination);

} // namespace CVD
