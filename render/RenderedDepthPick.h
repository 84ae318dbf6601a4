#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "imaging/Image.h"

// The scan point under the centre of a patch of rendered depth (millimetres,
// 0 = nothing drawn) cut from the scene view at patchOrigin: the surface
// pixel nearest the centre is chosen as for label picks, and unprojected
// through the view camera (fieldOfView in degrees, horizontal) - scaled at
// its depth in perspective, at the orbit distance in orthographic view, and
// blended between - then taken into scan coordinates. False when the patch
// shows no surface near its centre.
bool pickPointInRenderedDepth(const CVD::BasicImage<unsigned short>& patch, float fieldOfView,
                              const TooN::SE3<double>& viewPose, double orbitDistance, float orthoBlend,
                              TooN::Vector<3, double>& point, CVD::ImageRef patchOrigin, CVD::ImageRef viewSize);
