#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/ImageRef.h"

class BasicCamera;

// Whether one camera could see any part of what another camera saw: the
// other camera's frustum cut at a depth is six triangles (four side faces
// from the centre to the image corners, the far rectangle in two), and the
// view sees it when one of them, clipped to the space in front of the viewer,
// covers a non-zero area of the viewer's image. Pure functions on fixed
// stack buffers.

namespace CVD {

using FrustumPoint = TooN::Vector<3, float>;
using PolygonPoint = TooN::Vector<2, float>;

// The largest polygon a clip leaves: a triangle cut by a quadrilateral.
inline constexpr int kClipPolygonCapacity = 8;

// viewPose maps world points into the viewer's camera frame, otherPose the
// other camera's frame into the world; depth in the poses' units.
bool frustumIntersectsView(const TooN::SIM3<double>& viewPose, const BasicCamera& viewCamera,
                           const TooN::SIM3<double>& otherPose, const BasicCamera& otherCamera, float depth);

// The same for a render view given by its view and projection matrices and
// viewport. framePose is the key frame's world-to-camera pose. Triangles are
// clipped where the projection's w falls to a small positive value, so no
// vertex behind the render camera is ever divided by a negative w.
bool frustumIntersectsRenderView(const TooN::SIM3<double>& framePose, const BasicCamera& frameCamera,
                                 const TooN::Matrix<4, 4, double>& view, const TooN::Matrix<4, 4, double>& projection,
                                 ImageRef viewport, float depth);

// Near-plane clipping at z = 0.1 (vertices with z > 0 count as in front),
// then projectedTriangleOverlapsImage on each piece.
bool triangleIntersectsView(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                            const BasicCamera& camera);

// All three vertices in front: projects them with the camera and clips the
// triangle to the clip polygon; true when more than 0.0001 square pixels
// remain.
bool projectedTriangleOverlapsImage(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                                    const BasicCamera& camera, const PolygonPoint* clipRect, int clipVertexCount,
                                    PolygonPoint* scratch);

// Clips the triangle where the projection's w reaches a small positive value
// and tests the piece(s) with projectedTriangleOverlapsViewport.
bool triangleInFrontOverlapsViewport(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                                     const TooN::Matrix<4, 4, double>& projection, ImageRef viewport);

// Vertices with positive projected w: u = row0 / row3, v = row1 / row3.
bool projectedTriangleOverlapsViewport(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                                       const TooN::Matrix<4, 4, double>& projection, const PolygonPoint* clipRect,
                                       int clipVertexCount, PolygonPoint* scratch);

// Sutherland-Hodgman clipping of a polygon against a convex polygon of the
// same orientation (points on an edge count as outside). The result is in
// bufferA with outCount vertices; bufferB is scratch. Both hold `capacity`.
void clipPolygonToConvex(const PolygonPoint* polygon, int polygonCount, const PolygonPoint* clip, int clipCount,
                         int capacity, PolygonPoint* bufferA, int& outCount, PolygonPoint* bufferB);

} // namespace CVD
