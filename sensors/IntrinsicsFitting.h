#pragma once

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "sensors/CameraIntrinsics.h"

class CameraDistortionModel;

// Operations on bare intrinsics records: linear approximations, undistorted
// coordinate maps and the fitting of camera models to such maps. Model kinds:
// 0 linear (fx, fy, cx, cy), 1 radial (+ k1, k2, k3), 2 radial-tangential
// (+ p1, p2). All are pure computations and may run on any thread.

// fx, fy, cx, cy, k1, k2, k3, p1, p2 in double.
using FitParameters = TooN::Vector<9, double>;

// CameraIntrinsics::project in double precision on a parameter vector.
void projectWithParameters(const FitParameters& parameters, int kind, double x, double y, double& uOut,
                           double& vOut);

// The linear intrinsics that best fit the four corners and the centre of the
// image, solved directly (the record's own four values when its distortion is
// negligible).
void linearIntrinsicsFromFivePoints(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                    TooN::Vector<4, float>& out);

// Undistorted normalised coordinates of every pixel of image (sized by the
// caller) in tightly packed two-float pixels.
void undistortedCoordinateImage(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                const CameraDistortionModel& model, CVD::Image<HVVector<2, float, float>>& image);

// Fits a camera of the given kind to a map whose pixel (j, i) holds the
// undistorted normalised coordinates of that pixel, by Gauss-Newton steps on a
// copy of the map half-sampled to about targetWidth.
FitParameters fitCameraToCoordinateMap(const CVD::SubImage<TooN::Vector<2, float>>& map, int targetWidth, int kind);

// Fits a camera of the given kind to the lens model over an image of the given
// size and writes its first 4, 7 or 9 values to out (the rest of out stays).
void fitIntrinsicsToDistortionModel(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                    const CameraDistortionModel& model, int kind, CameraIntrinsics& out);

// The registration's names for the fits above, on the camera's own size.
// Distortion-free intrinsics (fx, fy, cx, cy) mapping the undistorted image
// corners back onto the corners; the camera's own four values without
// distortion.
inline void undistortedIntrinsics(const CameraIntrinsics& intrinsics, CVD::ImageRef size, TooN::Vector<4, float>& out)
{
    intrinsics.linearIntrinsics(size, out);
}
// The same kind of fit made on a reduced grid of the lens model.
void undistortedIntrinsicsWithModel(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                    const CameraDistortionModel& model, TooN::Vector<4, float>& out);
// 1.02 times the largest squared normalised radius of the undistorted corners.
inline double maxUndistortedRadiusSquared(const CameraIntrinsics& intrinsics, CVD::ImageRef size)
{
    return intrinsics.maxRadiusSquared(size);
}
// Ray map of a camera whose intrinsics belong to an image of `size`: map
// pixel (j, i) holds the undistorted normalised coordinates of that pixel
// with the intrinsics rescaled to the map's size. The map's aspect ratio must
// be size's within 1e-4 (internal error otherwise).
inline void buildRayMap(const CameraIntrinsics& intrinsics, CVD::ImageRef size, const CameraDistortionModel& model,
                        CVD::Image<HVVector<2, float, float>>& map)
{
    undistortedCoordinateImage(intrinsics, size, model, map);
}
