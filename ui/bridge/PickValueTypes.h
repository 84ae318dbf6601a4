#pragma once

// Value types that travel with the scene view's pick signals and the engine
// slots they feed: a scene point in single and double precision and an
// affine transform (the pick's export transform).

#include <QMetaType>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <vector>

using Vector3 = Eigen::Vector3d;
using Vector3f = Eigen::Vector3f;
using Aff3d = Eigen::Affine3d;

Q_DECLARE_METATYPE(Vector3)
Q_DECLARE_METATYPE(Vector3f)
Q_DECLARE_METATYPE(std::vector<Vector3f>)
Q_DECLARE_METATYPE(Aff3d)
