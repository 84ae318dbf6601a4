#include "imaging/kernels/PairConstraintTerms.h"

#include <cmath>

namespace CVD {

namespace {

using Row = TooN::Vector<6, float>;
using Mat3 = TooN::Matrix<3, 3, float>;
using Vec3 = TooN::Vector<3, float>;

struct Relative {
    TooN::SIM3<double> T;
    Mat3 R;
};

Relative relativeOf(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B)
{
    Relative rel{A * B.inverse(), TooN::Zeros};
    const TooN::Matrix<3, 3, double>& r = rel.T.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rel.R[i][j] = static_cast<float>(r[i][j]);
    return rel;
}

Vec3 toFloat(const TooN::Vector<3, double>& v)
{
    return TooN::makeVector(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

Vec3 predict(const Relative& rel, const Vec3& p)
{
    return toFloat(rel.T * TooN::makeVector<double>(p[0], p[1], p[2]));
}

Mat3 cross(const Vec3& p)
{
    return TooN::Data(0.0f, -p[2], p[1], p[2], 0.0f, -p[0], -p[1], p[0], 0.0f);
}

// [I, -[q]x]: how exp(eps) q moves.
TooN::Matrix<3, 6, float> jacobianA(const Vec3& q)
{
    TooN::Matrix<3, 6, float> J;
    J.slice<0, 0, 3, 3>() = TooN::Identity;
    J.slice<0, 3, 3, 3>() = -cross(q);
    return J;
}

// [-R, R [p]x]: how T exp(-eps) p moves, without T's scale.
TooN::Matrix<3, 6, float> jacobianB(const Mat3& R, const Vec3& p)
{
    TooN::Matrix<3, 6, float> J;
    J.slice<0, 0, 3, 3>() = -R;
    J.slice<0, 3, 3, 3>() = R * cross(p);
    return J;
}

// The projection's Jacobian at q.
TooN::Matrix<2, 3, float> projectionJacobian(const Vec3& q)
{
    const float iz = 1.0f / q[2];
    return TooN::Data(iz, 0.0f, -q[0] * iz * iz, 0.0f, iz, -q[1] * iz * iz);
}

template <int N>
void blocksOf(const TooN::Matrix<N, 6, float>& JA, const TooN::Matrix<N, 6, float>& JB, const float* r,
              ConstraintBlocks& out)
{
    TooN::Vector<N, float> res;
    for (int i = 0; i < N; ++i)
        res[i] = r[i];
    out.HAA = JA.T() * JA;
    out.gA = JA.T() * res;
    out.HBB = JB.T() * JB;
    out.gB = JB.T() * res;
    out.HAB = JA.T() * JB;
}

Vec3 pointOf(const ConstraintRecord& record)
{
    return TooN::makeVector(record[0], record[1], record[2]);
}

} // namespace

void pointDistanceTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, double distance,
                       const ConstraintPoint& m, const ConstraintPoint& p, float& residual, ConstraintBlocks& out)
{
    const Relative rel = relativeOf(A, B);
    const Vec3 q = predict(rel, p);
    const Vec3 diff = q - m;
    const float length = std::sqrt(diff * diff);
    residual = static_cast<float>(distance - static_cast<double>(length));
    const Vec3 g = length == 0.0f ? Vec3(TooN::Zeros) : Vec3(diff / length);
    TooN::Matrix<1, 6, float> JA, JB;
    JA[0] = g * jacobianA(q);
    JB[0] = g * jacobianB(rel.R, p);
    blocksOf<1>(JA, JB, &residual, out);
}

void pointCorrespondenceTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintPoint& m,
                             const ConstraintPoint& p, float residual[3], ConstraintBlocks& out)
{
    const Relative rel = relativeOf(A, B);
    const Vec3 q = predict(rel, p);
    for (int i = 0; i < 3; ++i)
        residual[i] = m[i] - q[i];
    blocksOf<3>(jacobianA(q), jacobianB(rel.R, p), residual, out);
}

void directionTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintPoint& m,
                   const ConstraintPoint& d, float residual[3], ConstraintBlocks& out)
{
    const Relative rel = relativeOf(A, B);
    const Vec3 q = rel.R * d;
    for (int i = 0; i < 3; ++i)
        residual[i] = m[i] - q[i];
    TooN::Matrix<3, 6, float> JA = TooN::Zeros, JB = TooN::Zeros;
    JA.slice<0, 3, 3, 3>() = -cross(q);
    JB.slice<0, 3, 3, 3>() = rel.R * cross(d);
    blocksOf<3>(JA, JB, residual, out);
}

void fourPointTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintRecord m[4],
                   const ConstraintRecord p[4], float residual[12], ConstraintBlocks& out)
{
    const Relative rel = relativeOf(A, B);
    TooN::Matrix<12, 6, float> JA, JB;
    for (int k = 0; k < 4; ++k) {
        const Vec3 pk = pointOf(p[k]);
        const Vec3 q = predict(rel, pk);
        for (int i = 0; i < 3; ++i)
            residual[3 * k + i] = m[k][i] - q[i];
        JA.slice(3 * k, 0, 3, 6) = jacobianA(q);
        JB.slice(3 * k, 0, 3, 6) = jacobianB(rel.R, pk);
    }
    blocksOf<12>(JA, JB, residual, out);
}

void fourPointProjectionTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintRecord m[4],
                             const ConstraintRecord p[4], float residual[8], ConstraintBlocks& out)
{
    const Relative rel = relativeOf(A, B);
    TooN::Matrix<8, 6, float> JA, JB;
    for (int k = 0; k < 4; ++k) {
        const Vec3 pk = pointOf(p[k]);
        const Vec3 q = predict(rel, pk);
        residual[2 * k] = m[k][0] / m[k][2] - q[0] / q[2];
        residual[2 * k + 1] = m[k][1] / m[k][2] - q[1] / q[2];
        const TooN::Matrix<2, 3, float> Jpi = projectionJacobian(q);
        JA.slice(2 * k, 0, 2, 6) = Jpi * jacobianA(q);
        JB.slice(2 * k, 0, 2, 6) = Jpi * jacobianB(rel.R, pk);
    }
    blocksOf<8>(JA, JB, residual, out);
}

void relativePoseTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const TooN::SIM3<double>& measured,
                      float length, float residual[12], ConstraintBlocks& out)
{
    const Relative rel = relativeOf(A, B);
    TooN::Matrix<12, 6, float> JA, JB;
    for (int k = 0; k < 4; ++k) {
        Vec3 pk = TooN::Zeros;
        if (k > 0)
            pk[k - 1] = length;
        const Vec3 q = predict(rel, pk);
        const Vec3 target = toFloat(measured * TooN::makeVector<double>(pk[0], pk[1], pk[2]));
        for (int i = 0; i < 3; ++i)
            residual[3 * k + i] = target[i] - q[i];
        JA.slice(3 * k, 0, 3, 6) = jacobianA(q);
        JB.slice(3 * k, 0, 3, 6) = jacobianB(rel.R, pk);
    }
    blocksOf<12>(JA, JB, residual, out);
}

} // namespace CVD
