#pragma once

// A robust standard deviation from a median-based spread s of n samples
// fitted with p parameters, times a factor k: 1.4826 (1 + 5 / (n - p)) s k,
// and 1.4826 s k when n - p < 0.01 (too few samples for the small-sample
// correction).
inline double robustScale(double n, double p, double s, double k)
{
    const double dof = n - p;
    if (dof < 0.01)
        return 1.4826 * s * k;
    return 1.4826 * (1.0 + 5.0 / dof) * s * k;
}
