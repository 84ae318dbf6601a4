#pragma once

#include <vector>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"
#include "imaging/kernels/EsmTrackers.h"
#include "imaging/kernels/ChessCorner.h"

class BasicCamera;

// Corners of printed checkerboard targets in a key frame's grey image: a
// corner response with its candidate maxima, an affine alignment of each
// candidate with a synthetic checkerboard while every cut-out is binarised,
// a chain of appearance, geometry and depth tests, sub-pixel refinement, 3D
// points from the key frame's depth, and removal of duplicates. Serial.

namespace CVD {

// The 16 samples of a discrete circle of radius 5; sample n + 8 is opposite
// sample n, n + 4 a quarter turn further (clockwise, y down).
extern const ImageRef kChessRingOffsets[16];

// Fills response with the corner response over the band of rows 5 .. H - 12
// and columns 8 .. W - 9 (0 elsewhere and wherever one of the 19 samples is
// the key).
void computeChessResponse(const SubImage<unsigned short>& grey, unsigned short key, SubImage<int>& response);

// The candidate pixels: positive responses that no 8-neighbour outscores and
// that exceed a tenth of the largest response, in row-major order.
void selectChessCandidates(const SubImage<unsigned short>& grey, const SubImage<int>& response,
                           std::vector<ImageRef>& scratchPoints, std::vector<int>& scratchValues,
                           std::vector<ImageRef>& candidates);

// S: the sharp 16 x 16 checkerboard; T: S blurred towards its border.
void buildCheckerTemplate(Image<unsigned char>& S, Image<unsigned char>& T);

// The first guess of a candidate's orientation from its equalised 17 x 17
// window: A (template to image) is a rotation placed at the candidate. False
// near the border or when the ring shows no rising flag.
bool estimateCornerOrientation(const BasicImage<unsigned char>& grey8, const ImageRef& candidate,
                               unsigned char* scratch, EsmMatrix& A, unsigned& ringIndex);

// Binarises every cut-out at its mean (254 above, 0 otherwise: 254 is the
// brightest value the tracker compares), remembering its variance first.
class BinarizeCutoutFunctional : public CutoutFunctional {
public:
    void operator()(Image<short>& cutOut) override;
    float lastVariance = 0.0f;
};

// Sum of the weights of off-axis edge pixels of the binarised cut-out, per
// pixel; large when the pattern's edges are not axis-aligned.
float offAxisEdgeMeasure(const SubImage<short>& cutOut);

// dst = value, then every source pixel that differs from value clears itself
// and its four neighbours in dst.
void erodeValueCross(const Image<unsigned char>& src, Image<unsigned char>& dst, unsigned char value);

// The bilinear value of a 16-bit image at (x, y) from the four pixels around
// (trunc x, trunc y); no validity or bounds test (callers stay inside).
float interpolateBilinearU16(const SubImage<unsigned short>& image, float x, float y);

// The least-squares point through which the lines along the window's strong
// gradients pass, in window pixels. False, leaving the outputs untouched,
// when no pixel qualifies (a singular system).
bool refineSaddlePoint(const SubImage<unsigned char>& window, float& outX, float& outY, float* outRms);

// The whole detector. response holds computeChessResponse of grey on entry;
// on return 0 except round(score * 100) at the candidates of accepted
// corners. corners is emptied and filled.
void detectChessCorners(const SubImage<unsigned short>& grey, const SubImage<unsigned short>& depth,
                        const BasicCamera& camera, unsigned short key, bool depthCheck, SubImage<int>& response,
                        std::vector<ImageRef>& scratchPoints, std::vector<int>& scratchValues,
                        std::vector<ChessCorner>& corners);

// Keeps, of corners closer than 6 pixels at a width of 640 (scaled with the
// width), the one earlier in the list.
void removeDuplicateChessCorners(std::vector<ChessCorner>& corners, int imageWidth);

// Drops corners whose depth neighbourhood is no longer flat or consistent
// and recomputes the 3D points of the others.
void revalidateChessCornerDepths(std::vector<ChessCorner>& corners, const SubImage<unsigned short>& depth,
                                 const BasicCamera& camera);

} // namespace CVD
