/*
 * Checks the solver that smooths the corrections x by finding d with (diag(H) + L) d = -L x
 * through preconditioned conjugate gradients and adding d to x. SmoothingProblem builds the same
 * input for a given size each time, so separate instances can go through different solvers and be
 * compared. One reference is a dense solve, met within a tolerance; the other repeats the
 * iteration with separate image operations and must agree to the last bit. smooth() overwrites x
 * and clears border weights, so anything needed from the input has to be taken before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <Eigen/Dense>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "imaging/ImageReductions.h"
#include "imaging/PixelArithmetic.h"
#include "scene/optimisation/PoSmoothingSolver.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

// A deep copy (copying an Image shares its pixels).
Image<float> snapshot(const Image<float>& image)
{
    Image<float> copy(image.size());
    for (int r = 0; r < image.size().y; ++r)
        for (int c = 0; c < image.size().x; ++c)
            copy[ImageRef(c, r)] = image[ImageRef(c, r)];
    return copy;
}

// wx(c, r) joins a pixel to its right neighbour and wy(c, r) to the one below; H is the pixel's
// own weight on the diagonal.
struct SmoothingProblem {
    ImageRef size;
    Image<float> x, H, wx, wy;

    explicit SmoothingProblem(ImageRef s) : size(s), x(s), H(s), wx(s), wy(s)
    {
        for (int r = 0; r < s.y; ++r)
            for (int c = 0; c < s.x; ++c) {
                const ImageRef p(c, r);
                x[p] = static_cast<float>(std::sin(1.3 * c + 0.7 * r) + 0.05 * c * r);
                H[p] = (c + r) % 5 == 0 ? 0.0f : 0.5f * static_cast<float>(1 + (c * 7 + r * 3) % 5);
                wx[p] = 0.5f + 0.1f * static_cast<float>((c + 2 * r) % 4);
                // Three nearly cut edges between rows 2 and 3 put weights of very different size
                // into one system.
                wy[p] = (r == 2 && c < 3) ? 1e-5f : 0.4f + 0.05f * static_cast<float>((3 * c + r) % 3);
            }
    }

    int index(int c, int r) const { return r * size.x + c; }

    // d of (diag(H) + L) d = -L x, solved densely; wx and wy as smooth()
    // leaves them (no edge leaves the image).
    Eigen::VectorXd expectedStep() const
    {
        const int n = size.x * size.y;
        Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n, n);
        // One edge adds four entries whose rows sum to zero, so constant corrections give L x = 0.
        const auto edge = [&](int a, int b, double w) {
            L(a, a) += w;
            L(b, b) += w;
            L(a, b) -= w;
            L(b, a) -= w;
        };
        Eigen::VectorXd xs(n), h(n);
        for (int r = 0; r < size.y; ++r)
            for (int c = 0; c < size.x; ++c) {
                xs[index(c, r)] = x[ImageRef(c, r)];
                h[index(c, r)] = H[ImageRef(c, r)];
                // Edges that would leave the image are passed over here, so the weights smooth()
                // clears later make no difference to the result.
                if (c + 1 < size.x)
                    edge(index(c, r), index(c + 1, r), wx[ImageRef(c, r)]);
                if (r + 1 < size.y)
                    edge(index(c, r), index(c, r + 1), wy[ImageRef(c, r)]);
            }
        Eigen::MatrixXd A = L;
        A.diagonal() += h;
        // The matrix can be inverted as long as one H is positive, because positive edges link all
        // the pixels.
        return A.fullPivLu().solve(-L * xs);
    }
};

TEST(PoSmoothingSolver, MatchesTheDenseSolveOnOneAndTwoThreads)
{
    ThreadPool pool(2);
    for (const unsigned char threads : {1, 2}) {
        SmoothingProblem problem(ImageRef(6, 5));
        const Image<float> before = snapshot(problem.x);
        // Must be solved before smooth(), which changes x, the source of the right-hand side.
        const Eigen::VectorXd d = problem.expectedStep();
        PoSmoothingSolver solver(ImageRef(8, 8));
        solver.smooth(problem.x, problem.H, problem.wx, problem.wy, 60, threads, &pool);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(problem.wx[ImageRef(5, r)], 0.0f);
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(problem.x[ImageRef(c, r)] - before[ImageRef(c, r)], d[problem.index(c, r)], 1e-3)
                    << int(threads) << " threads at " << c << ", " << r;
        }
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(problem.wy[ImageRef(c, 4)], 0.0f);
    }
}

// The one-thread solve, written as the sequence of separate image
// operations of the conjugate gradients (each a sweep of its own).
void solveStepByStep(Image<float>& x, const Image<float>& H, const Image<float>& wx, const Image<float>& wy,
                     int limit)
{
    // P is the inverted diagonal, R the residual, S the search direction, D the step. T holds
    // first the matrix times S, then the preconditioned residual.
    const ImageRef size = x.size();
    Image<float> P(size), R(size), S(size), T(size), D(size, 0.0f);
    for (int r = 0; r < size.y; ++r)
        for (int c = 0; c < size.x; ++c) {
            // Sums the weights of all edges at the pixel. The caller has to clear wx in the last
            // column and wy in the last row, or edges leading out of the image would count here.
            float d = wx[ImageRef(c, r)] + wy[ImageRef(c, r)];
            if (c > 0)
                d += wx[ImageRef(c - 1, r)];
            if (r > 0)
                d += wy[ImageRef(c, r - 1)];
            P[ImageRef(c, r)] = d + H[ImageRef(c, r)] + PoSmoothingSolver::kPreconditionerRegulariser;
        }
    CVD::reciprocalImage(P, P, 0.0f, 1, nullptr);
    // Without H this is L x; negated below, it is the right-hand side, and also the first residual
    // because D starts at 0.
    PoSmoothingSolver::applySystem(x, R, H, wx, wy, size, false, 1, nullptr);
    CVD::scaleImageParallel(R, -1.0f, R, false, 1, nullptr);
    CVD::multiplyImages(P, R, S, 1, nullptr);
    // A plain assignment would share pixels with S, and the first applySystem would then write its
    // result over the direction it reads.
    T = snapshot(S);
    double initial = 0.0, rho = 0.0;
    CVD::imageSquaredSum<float>(R, initial, 1, nullptr);
    CVD::imageInnerProduct<float>(T, R, rho, 1, nullptr);
    const double tolerance = PoSmoothingSolver::kTolerance;
    double current = initial;
    // Squared norms are compared, hence the squared tolerance. The strict > also ends the solve at
    // once when the first residual is 0.
    for (int i = 0; i < limit && current > tolerance * tolerance * initial; ++i) {
        PoSmoothingSolver::applySystem(S, T, H, wx, wy, size, true, 1, nullptr);
        double curvature = 0.0;
        CVD::imageInnerProduct<float>(S, T, curvature, 1, nullptr);
        // Both values are divisors further on, in alpha and in nextRho / rho.
        if (curvature == 0.0 || rho == 0.0)
            break;
        const double alpha = rho / curvature;
        CVD::scaleImageParallel(S, static_cast<float>(alpha), D, true, 1, nullptr);
        CVD::scaleImageParallel(T, static_cast<float>(-alpha), R, true, 1, nullptr);
        CVD::multiplyImages(P, R, T, 1, nullptr);
        double nextRho = 0.0;
        CVD::imageInnerProduct<float>(T, R, nextRho, 1, nullptr);
        // S = T + (nextRho / rho) S, as two sweeps; rho must still hold the old value here.
        CVD::scaleImageParallel(S, static_cast<float>(nextRho / rho), S, false, 1, nullptr);
        CVD::scaleImageParallel(T, 1.0f, S, true, 1, nullptr);
        rho = nextRho;
        CVD::imageSquaredSum<float>(R, current, 1, nullptr);
    }
    for (int r = 0; r < size.y; ++r)
        for (int c = 0; c < size.x; ++c)
            x[ImageRef(c, r)] += D[ImageRef(c, r)];
}

// On one thread the solver sweeps the images fewer times than the separate
// operations would; the corrections must come out bit for bit the same.
TEST(PoSmoothingSolver, OneThreadGivesTheBitsOfTheSeparateOperations)
{
    for (const int limit : {1, 8, 40}) {
        SmoothingProblem solved(ImageRef(37, 23));
        SmoothingProblem reference(ImageRef(37, 23));
        PoSmoothingSolver solver(ImageRef(40, 30));
        solver.smooth(solved.x, solved.H, solved.wx, solved.wy, limit, 1, nullptr);
        // smooth() clears the edges that leave the image first.
        for (int r = 0; r < 23; ++r)
            reference.wx[ImageRef(36, r)] = 0.0f;
        for (int c = 0; c < 37; ++c)
            reference.wy[ImageRef(c, 22)] = 0.0f;
        solveStepByStep(reference.x, reference.H, reference.wx, reference.wy, limit);
        int differing = 0;
        // Comparing bytes also tells 0 from -0, which == would take for equal; counting gives one
        // message instead of up to 851.
        for (int r = 0; r < 23; ++r)
            for (int c = 0; c < 37; ++c)
                differing += std::memcmp(&solved.x[ImageRef(c, r)], &reference.x[ImageRef(c, r)], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0) << limit << " iterations";
    }
}

TEST(PoSmoothingSolver, NothingToSolveKeepsTheCorrections)
{
    struct Case {
        const char* name;
        ImageRef size;
        bool constant;
        int limit;
    };
    // Constant corrections and a lone pixel make the right-hand side 0; limit 0 leaves no
    // iteration.
    const Case cases[] = {
        {"constant corrections", ImageRef(6, 5), true, 60},
        {"one pixel", ImageRef(1, 1), false, 60},
        {"limit 0", ImageRef(6, 5), false, 0},
    };
    for (const Case& c : cases) {
        SmoothingProblem problem(c.size);
        if (c.constant)
            for (int r = 0; r < c.size.y; ++r)
                for (int col = 0; col < c.size.x; ++col)
                    problem.x[ImageRef(col, r)] = 3.5f;
        const Image<float> before = snapshot(problem.x);
        PoSmoothingSolver solver(ImageRef(6, 5));
        solver.smooth(problem.x, problem.H, problem.wx, problem.wy, c.limit, 1, nullptr);
        for (int r = 0; r < c.size.y; ++r)
            for (int col = 0; col < c.size.x; ++col)
                EXPECT_EQ(problem.x[ImageRef(col, r)], before[ImageRef(col, r)]) << c.name;
        // The border weights are cleared even when no iteration runs.
        EXPECT_EQ(problem.wx[ImageRef(c.size.x - 1, 0)], 0.0f) << c.name;
    }
}

TEST(PoSmoothingSolver, RefusesImagesBeyondItsCapacity)
{
    SmoothingProblem problem(ImageRef(6, 5));
    const Image<float> before = snapshot(problem.x);
    for (const ImageRef capacity : {ImageRef(5, 5), ImageRef(6, 4), ImageRef(0, 0)}) {
        PoSmoothingSolver solver(capacity);
        EXPECT_THROW(solver.smooth(problem.x, problem.H, problem.wx, problem.wy, 60, 1, nullptr),
                     GSInternalException);
    }
    EXPECT_EQ(problem.x[ImageRef(2, 2)], before[ImageRef(2, 2)]);
}

} // namespace
