// Starts under the thread checker and draws from the sequence generator's
// random sources, whose builds are chosen for the processor: the choice must
// not run before the checker's runtime (an ifunc resolver would, and crash
// the program before main).

#include <cstdio>
#include <random>

#include "testsupport/synthetic/MersenneTwister64.h"
#include "testsupport/synthetic/NormalBatchSampler.h"

int main()
{
    synthetic::MersenneTwister64 twister(5489u);
    std::mt19937_64 reference(5489u);
    for (int i = 0; i < 1000; ++i)
        if (twister() != reference()) {
            std::puts("the twister's numbers differ from std::mt19937_64's");
            return 1;
        }
    synthetic::NormalBatchSampler sampler(7u, synthetic::NormalBatchSampler::Draws::SamplesOnly);
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i) {
        sampler.advance();
        sum += sampler.valueToRound([](double s) { return s; }, 1.0);
    }
    std::printf("started and drew 1000 normal samples (sum %.3f)\n", sum);
    return 0;
}
