#pragma once

// The solve of the pose step's normal equations. A pose graph couples each
// key frame with few others, so below the diagonal every row is zero up to
// its first coupled unknown; the L D L^T factors of TooN::Cholesky stay zero
// there too (no fill-in outside that envelope). This solver works only
// inside the envelope, yet it must give the very step TooN::Cholesky gives
// (the optimised poses are compared and stored): it runs the same pivot
// order, subtracts the nonzero products of every sum in the same order and
// leaves out only products with an exact zero, which change no nonzero sum.
// Where that argument does not hold (a value that is not finite, where
// 0 * inf is no zero, or a solution component that is exactly zero, whose
// sign could differ) it hands the system to TooN::Cholesky itself.

#include <TooN/TooN.h>

struct SymmetricSolve {
    // Unknowns before the first zero pivot (the decomposition stops there);
    // the size of the system when it is regular.
    int rank = 0;
    // The solution; empty unless rank is the size of the system. (A TooN
    // vector keeps its size: build the record with it, do not assign it.)
    TooN::Vector<TooN::Dynamic, double> x = TooN::Vector<TooN::Dynamic, double>(0);
};

// Solves A x = b reading only the lower half of A (diagonal included), as
// TooN::Cholesky's decomposition and back-substitution do, with bit-identical
// rank and solution.
SymmetricSolve solveSymmetricByEnvelope(const TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>& A,
                                        const TooN::Vector<TooN::Dynamic, double>& b);

// The reference: TooN::Cholesky on the whole matrix.
SymmetricSolve solveSymmetricDensely(const TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>& A,
                                     const TooN::Vector<TooN::Dynamic, double>& b);
