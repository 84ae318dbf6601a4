#pragma once

#include <TooN/TooN.h>

#include "sensors/RigidTransform.h"

// A rigid (or general affine) map p' = R p + t with a 3 x 3 matrix R. The
// TooN release we build against has no affine type, so this small one stands
// in where one camera's points are carried into another's.
template <typename P = double> struct Aff3 {
    TooN::Matrix<3, 3, P> rotation = TooN::Identity;
    TooN::Vector<3, P> translation = TooN::Zeros;

    TooN::Vector<3, P> operator*(const TooN::Vector<3, P>& p) const { return rotation * p + translation; }

    // this o other: first other, then this.
    Aff3 operator*(const Aff3& other) const
    {
        Aff3 out;
        out.rotation = rotation * other.rotation;
        out.translation = rotation * other.translation + translation;
        return out;
    }

    static Aff3 fromRigidTransform(const RigidTransform& transform)
    {
        Aff3 out;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                out.rotation(r, c) = P(transform.rotation[std::size_t(r * 3 + c)]);
            out.translation[r] = P(transform.translation[std::size_t(r)]);
        }
        return out;
    }
};
