#include "imaging/kernels/OuterProducts.h"

#include <algorithm>

#include "imaging/ParallelFrame.h"
#include "imaging/SubImage.h"

namespace CVD {

namespace {

using Result = TooN::Matrix<7, 7, double>;

int recordFloats(PoseAlignDof dof)
{
    return dof == kPoseAlignDof3 ? 4 : 8;
}

// Four floats in one register. Each lane keeps its own sum in record order,
// so the sums are exactly those of the plain element-by-element loop.
typedef float Lanes __attribute__((vector_size(16)));

Lanes loadLanes(const float* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// Adds one row of records into the d x d block; the row sums stay in single
// precision (in registers: D rows of Stride / 4 lane groups, columns beyond
// D summed and dropped) and are widened once per row.
template <int D, int Stride>
void addRows(const SubImage<float>& first, const SubImage<float>& second, int records, Result& result)
{
    constexpr int kGroups = Stride / 4;
    for (int y = 0; y < first.size().y; ++y) {
        const float* a = first.data() + static_cast<std::ptrdiff_t>(y) * first.stride();
        const float* b = second.data() + static_cast<std::ptrdiff_t>(y) * second.stride();
        Lanes row[D][kGroups] = {};
        for (int r = 0; r < records; ++r, a += Stride, b += Stride) {
            Lanes columns[kGroups];
            for (int g = 0; g < kGroups; ++g)
                columns[g] = loadLanes(b + 4 * g);
            for (int i = 0; i < D; ++i) {
                const Lanes ai = {a[i], a[i], a[i], a[i]};
                for (int g = 0; g < kGroups; ++g)
                    row[i][g] += ai * columns[g];
            }
        }
        for (int i = 0; i < D; ++i)
            for (int j = 0; j < D; ++j)
                result[i][j] += static_cast<double>(row[i][j / 4][j % 4]);
    }
}

// The serial body on views whose width counts floats, not records.
void accumulateRecordViews(const SubImage<float>& first, const SubImage<float>& second, Result& result,
                           PoseAlignDof dof, unsigned char, ThreadPool*)
{
    // Summed on this thread's stack and stored once: the stripes' partial
    // blocks lie side by side, and per-row stores into them would share
    // cache lines with the neighbouring stripe.
    Result sum = TooN::Zeros;
    const int records = first.size().x / recordFloats(dof);
    switch (dof) {
    case kPoseAlignDof3:
        addRows<3, 4>(first, second, records, sum);
        break;
    case kPoseAlignDof6:
        addRows<6, 8>(first, second, records, sum);
        break;
    case kPoseAlignDof7:
        addRows<7, 8>(first, second, records, sum);
        break;
    default:
        break;
    }
    result = sum;
}

} // namespace

void accumulateOuterProducts(const float* first, const float* second, ImageRef size, int rowStride,
                             Result& result, PoseAlignDof dof, unsigned char nParts, ThreadPool* pool)
{
    result = TooN::Zeros;
    const ImageRef floats(size.x * recordFloats(dof), size.y);
    const SubImage<float> a(const_cast<float*>(first), floats, rowStride);
    const SubImage<float> b(const_cast<float*>(second), floats, rowStride);
    if (!runsInParallel(nParts, pool)) {
        accumulateRecordViews(a, b, result, dof, 1, nullptr);
        return;
    }
    const int n = std::min<int>(nParts, outer_product_lines::kMaxParts);
    Result partial[outer_product_lines::kMaxParts];
    frame::runInStripes(&accumulateRecordViews, n, *pool, frame::cut(a), frame::cut(b),
                        frame::perStripe([&partial](int k) -> Result& { return partial[k]; }), dof, frame::onePart,
                        static_cast<ThreadPool*>(nullptr));
    for (int k = 0; k < n; ++k)
        result += partial[k];
}

} // namespace CVD
