/*
 * Finds component-wise bounds of point lists and rescales normal-equation blocks in place. Both
 * bounds run one template that differs only in the comparison, and the float and double rescalers
 * run another that differs in the row stride. The residual variants rescale the block first, then
 * the matching right-hand side.
 */
#include "scene/KeyFrameNumerics.h"

#include "core/InternalError.h"

namespace {

template <typename Better>
TooN::Vector<-1, float> pointListBound(const std::vector<std::pair<float, float>>& points, Better better, int line)
{
    if (points.empty())
        GS_RAISE_INTERNAL_ERROR("Bounds of an empty point list", line);
    TooN::Vector<-1, float> bound(2);
    // Starting from a real point instead of 0 keeps all-negative lists right. x and y are tracked
    // apart, so the maximum of (1, 5) and (3, 2) is (3, 5), which is no point of the list.
    bound[0] = points.front().first;
    bound[1] = points.front().second;
    for (const auto& [x, y] : points) {
        if (better(x, bound[0]))
            bound[0] = x;
        if (better(y, bound[1]))
            bound[1] = y;
    }
    return bound;
}

bool isUnitScale(double s) { return !(s < 1.0) && !(s > 1.0) && s == 1.0; }

template <typename T, int Stride>
void rescaleBlock(double s, T* block)
{
    if (isUnitScale(s))
        return;
    const T single = static_cast<T>(s);
    const T squared = static_cast<T>(s * s);
    // With s = 2, an 8 at (0, 4) becomes 4, at (4, 5) it becomes 2, and at (1, 2) it stays 8.
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            T& entry = block[r * Stride + c];
            if (r >= 3 && c >= 3)
                entry /= squared;
            else if ((r < 3) != (c < 3))
                entry /= single;
        }
    }
}

} // namespace

TooN::Vector<-1, float> pointListMax(const std::vector<std::pair<float, float>>& points)
{
    return pointListBound(points, [](float a, float b) { return a > b; }, 17);
}

TooN::Vector<-1, float> pointListMin(const std::vector<std::pair<float, float>>& points)
{
    return pointListBound(points, [](float a, float b) { return a < b; }, 22);
}

void rescalePointJacobian(double s, float* block) { rescaleBlock<float, 6>(s, block); }
void rescalePointJacobian(double s, double* block) { rescaleBlock<double, 7>(s, block); }

void rescalePointJacobianAndResidual(double s, float* block, float* rhs)
{
    rescalePointJacobian(s, block);
    if (!isUnitScale(s))
        for (int i = 3; i < 6; ++i)
            rhs[i] /= static_cast<float>(s);
}

void rescalePointJacobianAndResidual(double s, double* block, double* rhs)
{
    rescalePointJacobian(s, block);
    if (!isUnitScale(s))
        for (int i = 3; i < 6; ++i)
            rhs[i] /= s;
}
