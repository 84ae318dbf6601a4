// The envelope solve of the pose step (see EnvelopeLdlt.h for why it must
// match TooN::Cholesky bit for bit).
//
// Notation: L is the unit lower factor, D the pivots, and the unscaled
// factor U(r, c) = D(c) L(r, c) is what TooN keeps in the upper half before
// dividing. Entry (r, c) of the factors, r >= c, is
//   A(r, c) - U(c, 0) L(r, 0) - U(c, 1) L(r, 1) - ... - U(c, c-1) L(r, c-1)
// subtracted from left to right; TooN's loops give every entry that order,
// and so does this file, whichever loop computes it.
//
// The envelope: first(r) is the first column of row r whose entry below the
// diagonal is not zero. A(r, c) = 0 for c < first(r), and by induction over
// the columns so are L(r, c) and U(r, c): each of their products has a zero
// factor. last(c), the last row whose envelope reaches column c, bounds the
// rows of column c that can be nonzero. Column c is computed for the rows c
// to last(c) (those of them outside their own envelope come out zero).
//
// Skipping a product that is exactly zero leaves a nonzero running sum as it
// is; only a zero sum can change, in its sign. So every value here equals
// TooN's up to the sign of a zero, the zero-pivot test (== 0) stops at the
// same column, and a solution without zero components is TooN's bit for bit.
// All of it assumes finite values: 0 * inf is no zero.

#include "scene/EnvelopeLdlt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <TooN/Cholesky.h>

namespace {

using DenseMatrix = TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>;
using DenseVector = TooN::Vector<TooN::Dynamic, double>;

// Two rows' sums side by side: each lane is one sum, subtracted in its own
// order, so the pair only halves the instructions. -ffp-contract=off keeps
// each product and subtraction two roundings, as in TooN's scalar loop.
typedef double EnvelopeLanePair __attribute__((vector_size(2 * sizeof(double))));

// For i < count: target[i] -= factors[0] * sources[0][i], then
// -= factors[1] * sources[1][i], and so on: the sources in their order.
// Several sources per pass spare loads and stores of the target.
template <int Sources>
void envelopeSubtractInOrder(double* target, const double* const* sources, const double* factors, int count)
{
    EnvelopeLanePair pairs[Sources];
    const double* from[Sources];
#pragma GCC unroll 4
    for (int s = 0; s < Sources; ++s) {
        pairs[s] = EnvelopeLanePair{factors[s], factors[s]};
        from[s] = sources[s];
    }
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        EnvelopeLanePair t;
        std::memcpy(&t, target + i, sizeof t);
#pragma GCC unroll 4
        for (int s = 0; s < Sources; ++s) {
            EnvelopeLanePair v;
            std::memcpy(&v, from[s] + i, sizeof v);
            t -= pairs[s] * v;
        }
        std::memcpy(target + i, &t, sizeof t);
    }
    for (; i < count; ++i)
#pragma GCC unroll 4
        for (int s = 0; s < Sources; ++s)
            target[i] -= factors[s] * from[s][i];
}

void envelopeSubtractSources(double* target, const double* const* sources, const double* factors, int sourceCount,
                             int count)
{
    switch (sourceCount) {
    case 1: envelopeSubtractInOrder<1>(target, sources, factors, count); break;
    case 2: envelopeSubtractInOrder<2>(target, sources, factors, count); break;
    case 3: envelopeSubtractInOrder<3>(target, sources, factors, count); break;
    default: envelopeSubtractInOrder<4>(target, sources, factors, count); break;
    }
}

constexpr int kEnvelopeSourcesPerPass = 4;
// Rows read together when the lower half is copied into columns (each
// cache line of a row then serves several columns).
constexpr int kEnvelopeGatherRows = 16;

bool allFiniteAndNonzero(const DenseVector& v, bool allowZero)
{
    for (int i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i]) || (!allowZero && v[i] == 0.0))
            return false;
    return true;
}

// Column c of the factors is stored from its diagonal down to last(c): the
// pivot D(c), then L(r, c). Decomposition runs in place on a copy of A's
// lower envelope; U(r, c) goes to a row-wise store, as each column's sums
// read it along a row.
class EnvelopeFactors {
public:
    explicit EnvelopeFactors(const DenseMatrix& A) : n_(A.num_rows()) { measureEnvelope(A); }

    // False when a value is or comes out not finite (the result may then
    // differ from TooN's).
    bool decompose(const DenseMatrix& A)
    {
        if (!gatherLowerEnvelope(A))
            return false;
        for (int c = 0; c < n_; ++c) {
            accumulateColumn(c);
            const double pivot = column(c)[0];
            if (!std::isfinite(pivot))
                return false;
            if (pivot == 0.0) {
                rank_ = c;
                return true;
            }
            if (!scaleColumn(c, pivot))
                return false;
        }
        rank_ = n_;
        return true;
    }

    int rank() const { return rank_; }

    // TooN's back-substitution: through L, through D, through L^T. The
    // forward pass goes column by column, which still subtracts each
    // entry's products in ascending order.
    DenseVector solve(const DenseVector& b) const
    {
        DenseVector y = b;
        for (int j = 0; j < n_; ++j) {
            const double* l = column(j) + 1;
            const double factor = y[j];
            envelopeSubtractSources(y.get_data_ptr() + j + 1, &l, &factor, 1, lastRow(j) - j);
        }
        for (int i = 0; i < n_; ++i)
            y[i] /= column(i)[0];
        DenseVector x(n_);
        for (int i = n_ - 1; i >= 0; --i) {
            const double* l = column(i) + 1;
            double value = y[i];
            for (int j = i + 1; j <= lastRow(i); ++j)
                value -= l[j - i - 1] * x[j];
            x[i] = value;
        }
        return x;
    }

private:
    void measureEnvelope(const DenseMatrix& A)
    {
        first_.resize(static_cast<std::size_t>(n_));
        std::vector<int> lastOfFirst(static_cast<std::size_t>(n_), -1);
        for (int r = 0; r < n_; ++r) {
            int c = 0;
            while (c < r && A(r, c) == 0.0)
                ++c;
            first_[static_cast<std::size_t>(r)] = c;
            lastOfFirst[static_cast<std::size_t>(c)] = r;
        }
        last_.resize(static_cast<std::size_t>(n_));
        columnStart_.resize(static_cast<std::size_t>(n_));
        rowStart_.resize(static_cast<std::size_t>(n_));
        std::size_t columnSize = 0, rowSize = 0;
        int reach = -1;
        for (int c = 0; c < n_; ++c) {
            reach = std::max({reach, lastOfFirst[static_cast<std::size_t>(c)], c});
            last_[static_cast<std::size_t>(c)] = reach;
            columnStart_[static_cast<std::size_t>(c)] = columnSize;
            columnSize += static_cast<std::size_t>(reach - c + 1);
            rowStart_[static_cast<std::size_t>(c)] = rowSize;
            rowSize += static_cast<std::size_t>(c - firstColumn(c));
        }
        lower_.assign(columnSize, 0.0);
        unscaled_.resize(rowSize);
    }

    int firstColumn(int r) const { return first_[static_cast<std::size_t>(r)]; }
    int lastRow(int c) const { return last_[static_cast<std::size_t>(c)]; }
    // Column c from its diagonal: entry r at index r - c.
    const double* column(int c) const { return lower_.data() + columnStart_[static_cast<std::size_t>(c)]; }
    double* column(int c) { return lower_.data() + columnStart_[static_cast<std::size_t>(c)]; }
    // U(r, c) for first(r) <= c < r, contiguous along the row.
    double* unscaledRow(int r) { return unscaled_.data() + rowStart_[static_cast<std::size_t>(r)]; }

    // Copies the envelope of A's lower half into the columns (rows outside
    // their envelope stay zero), a band of rows at a time.
    bool gatherLowerEnvelope(const DenseMatrix& A)
    {
        bool finite = true;
        for (int top = 0; top < n_; top += kEnvelopeGatherRows) {
            const int bottom = std::min(n_, top + kEnvelopeGatherRows);
            int left = top;
            for (int r = top; r < bottom; ++r)
                left = std::min(left, firstColumn(r));
            for (int c = left; c < bottom; ++c) {
                double* target = column(c);
                for (int r = std::max(top, c); r < bottom; ++r) {
                    if (firstColumn(r) > c)
                        continue;
                    target[r - c] = A(r, c);
                    finite = finite && std::isfinite(target[r - c]);
                }
            }
        }
        return finite;
    }

    // Subtracts from column c (diagonal included) the products of the
    // earlier columns k, first(c) <= k < c, in ascending k. Column k is zero
    // below last(k), so a row only meets the columns that reach it: rows up
    // to last(k0) take the whole pass of columns k0, k0 + 1, ..., rows
    // below it the columns from k0 + 1 on, and so on (last(k) grows with k).
    void accumulateColumn(int c)
    {
        const double* unscaledFactors = unscaledRow(c);
        double* target = column(c);
        for (int k0 = firstColumn(c); k0 < c; k0 += kEnvelopeSourcesPerPass) {
            const int count = std::min(kEnvelopeSourcesPerPass, c - k0);
            int from = c;
            for (int j = 0; j < count; ++j) {
                const int to = lastRow(k0 + j);
                if (to < from)
                    continue;
                const double* sources[kEnvelopeSourcesPerPass];
                for (int s = j; s < count; ++s)
                    sources[s - j] = column(k0 + s) + (from - (k0 + s));
                envelopeSubtractSources(target + (from - c), sources, unscaledFactors + (k0 + j - firstColumn(c)),
                                        count - j, to - from + 1);
                from = to + 1;
            }
        }
    }

    // Below the pivot: U(r, c) keeps the sum, L(r, c) the sum times the
    // pivot's inverse (TooN multiplies by the inverse; it does not divide).
    bool scaleColumn(int c, double pivot)
    {
        const double inversePivot = 1 / pivot;
        double* l = column(c);
        bool finite = std::isfinite(inversePivot);
        for (int r = c + 1; r <= lastRow(c); ++r) {
            const double value = l[r - c];
            l[r - c] = value * inversePivot;
            if (firstColumn(r) <= c)
                unscaledRow(r)[c - firstColumn(r)] = value;
            finite = finite && std::isfinite(value) && std::isfinite(l[r - c]);
        }
        return finite;
    }

    int n_;
    int rank_ = 0;
    std::vector<int> first_;
    std::vector<int> last_;
    std::vector<std::size_t> columnStart_;
    std::vector<std::size_t> rowStart_;
    std::vector<double> lower_;
    std::vector<double> unscaled_;
};

} // namespace

SymmetricSolve solveSymmetricDensely(const DenseMatrix& A, const DenseVector& b)
{
    const TooN::Cholesky<TooN::Dynamic, double> decomposition(A);
    if (decomposition.rank() < A.num_rows())
        return SymmetricSolve{decomposition.rank()};
    return SymmetricSolve{decomposition.rank(), decomposition.backsub(b)};
}

SymmetricSolve solveSymmetricByEnvelope(const DenseMatrix& A, const DenseVector& b)
{
    if (A.num_cols() != A.num_rows() || b.size() != A.num_rows() || !allFiniteAndNonzero(b, true))
        return solveSymmetricDensely(A, b);
    EnvelopeFactors factors(A);
    if (!factors.decompose(A))
        return solveSymmetricDensely(A, b);
    if (factors.rank() < A.num_rows())
        return SymmetricSolve{factors.rank()};
    SymmetricSolve result{factors.rank(), factors.solve(b)};
    // A zero component may carry the other sign than TooN's; a component
    // that is not finite may be another non-finite value.
    if (!allFiniteAndNonzero(result.x, false))
        return solveSymmetricDensely(A, b);
    return result;
}
