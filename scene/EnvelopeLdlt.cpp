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
// the product and the subtraction two roundings, as in TooN's scalar loop.
typedef double EnvelopeLanePair __attribute__((vector_size(2 * sizeof(double))));

// target[k] -= factor * source[k] for k < count.
void envelopeSubtractMultiple(double* __restrict target, const double* __restrict source, double factor, int count)
{
    const EnvelopeLanePair factors = {factor, factor};
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        EnvelopeLanePair t;
        EnvelopeLanePair s;
        std::memcpy(&t, target + k, sizeof t);
        std::memcpy(&s, source + k, sizeof s);
        t -= factors * s;
        std::memcpy(target + k, &t, sizeof t);
    }
    for (; k < count; ++k)
        target[k] -= factor * source[k];
}

bool lowerHalfFinite(const DenseMatrix& A)
{
    for (int r = 0; r < A.num_rows(); ++r)
        for (int c = 0; c <= r; ++c)
            if (!std::isfinite(A(r, c)))
                return false;
    return true;
}

bool allFiniteAndNonzero(const DenseVector& v, bool allowZero)
{
    for (int i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i]) || (!allowZero && v[i] == 0.0))
            return false;
    return true;
}

class EnvelopeFactors {
public:
    explicit EnvelopeFactors(const DenseMatrix& A) : n_(A.num_rows()) { measureEnvelope(A); }

    // False when a value came out not finite (the result may then differ
    // from TooN's).
    bool decompose(const DenseMatrix& A)
    {
        std::vector<double> sums(static_cast<std::size_t>(n_));
        for (int c = 0; c < n_; ++c) {
            accumulateColumn(A, c, sums.data());
            const double pivot = sums[static_cast<std::size_t>(c)];
            if (!std::isfinite(pivot))
                return false;
            if (pivot == 0.0) {
                rank_ = c;
                return true;
            }
            if (!storeColumn(c, pivot, sums.data()))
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
        for (int j = 0; j < n_; ++j)
            envelopeSubtractMultiple(y.get_data_ptr() + j + 1, column(j), y[j],
                                     last_[static_cast<std::size_t>(j)] - j);
        for (int i = 0; i < n_; ++i)
            y[i] /= pivots_[static_cast<std::size_t>(i)];
        DenseVector x(n_);
        for (int i = n_ - 1; i >= 0; --i) {
            const double* l = column(i);
            double value = y[i];
            for (int j = i + 1; j <= last_[static_cast<std::size_t>(i)]; ++j)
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
            columnSize += static_cast<std::size_t>(reach - c);
            rowStart_[static_cast<std::size_t>(c)] = rowSize;
            rowSize += static_cast<std::size_t>(c - first_[static_cast<std::size_t>(c)]);
        }
        lower_.resize(columnSize);
        unscaled_.resize(rowSize);
        pivots_.resize(static_cast<std::size_t>(n_));
    }

    // L(r, c) for c < r <= last(c).
    const double* column(int c) const { return lower_.data() + columnStart_[static_cast<std::size_t>(c)]; }
    double* column(int c) { return lower_.data() + columnStart_[static_cast<std::size_t>(c)]; }
    // U(r, c) for first(r) <= c < r.
    double& unscaled(int r, int c)
    {
        return unscaled_[rowStart_[static_cast<std::size_t>(r)] + static_cast<std::size_t>(c - first_[static_cast<std::size_t>(r)])];
    }

    // sums[r], c <= r <= last(c): entry (r, c) before the division by the
    // pivot. Column k contributes to the rows it reaches (up to last(k));
    // below those its entries are zero.
    void accumulateColumn(const DenseMatrix& A, int c, double* sums)
    {
        const int lastRow = last_[static_cast<std::size_t>(c)];
        for (int r = c; r <= lastRow; ++r)
            sums[r] = A(r, c);
        for (int k = first_[static_cast<std::size_t>(c)]; k < c; ++k)
            envelopeSubtractMultiple(sums + c, column(k) + (c - k - 1), unscaled(c, k),
                                     last_[static_cast<std::size_t>(k)] - c + 1);
    }

    bool storeColumn(int c, double pivot, const double* sums)
    {
        const double inversePivot = 1 / pivot;
        pivots_[static_cast<std::size_t>(c)] = pivot;
        double* l = column(c);
        bool finite = std::isfinite(inversePivot);
        for (int r = c + 1; r <= last_[static_cast<std::size_t>(c)]; ++r) {
            const double value = sums[r];
            l[r - c - 1] = value * inversePivot;
            if (first_[static_cast<std::size_t>(r)] <= c)
                unscaled(r, c) = value;
            finite = finite && std::isfinite(value) && std::isfinite(l[r - c - 1]);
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
    std::vector<double> pivots_;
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
    if (A.num_cols() != A.num_rows() || b.size() != A.num_rows() || !lowerHalfFinite(A) ||
        !allFiniteAndNonzero(b, true))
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
