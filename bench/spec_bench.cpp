// The optimiser on a realistic target: 2000 points from 20 to 2000 Hz, a P95/50-like limit with
// a handful of resonances on a tilted base and point-to-point scatter (fixed seed). One N = 12,
// and the trade-off N = 2..12 as `spec --points 2..12` runs it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "spec/specification.h"

namespace {

struct Target {
  std::vector<double> frequency;
  std::vector<double> level;
};

const Target& realistic_target() {
  static const Target target = [] {
    Target made;
    std::mt19937 random(2026);
    std::normal_distribution<double> scatter(0.0, 0.15);
    const double centres[] = {95.0, 150.0, 420.0, 610.0, 1240.0};
    const double heights[] = {1.2, 2.4, 1.0, 1.8, 1.1};
    for (int p = 0; p < 2000; ++p) {
      const double f = 20.0 + 1980.0 * p / 1999.0;
      double v = std::log(0.008) + 0.25 * std::log(f / 20.0) + scatter(random);
      for (int r = 0; r < 5; ++r) {
        const double d = std::log(f / centres[r]) / 0.08;
        v += heights[r] * std::exp(-d * d);
      }
      made.frequency.push_back(f);
      made.level.push_back(std::exp(v));
    }
    return made;
  }();
  return target;
}

void BM_SpecOnePoints(benchmark::State& state) {
  const Target& target = realistic_target();
  tellmar::SpecConstraints constraints;
  constraints.points = static_cast<int>(state.range(0));
  constraints.low = 20.0;
  constraints.high = 2000.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tellmar::find_specification(target.frequency, target.level, constraints));
  }
}
BENCHMARK(BM_SpecOnePoints)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_SpecTradeOff(benchmark::State& state) {
  const Target& target = realistic_target();
  tellmar::SpecConstraints constraints;
  constraints.low = 20.0;
  constraints.high = 2000.0;
  for (auto _ : state) {
    for (int n = 2; n <= 12; ++n) {
      constraints.points = n;
      benchmark::DoNotOptimize(
          tellmar::find_specification(target.frequency, target.level, constraints));
    }
  }
}
BENCHMARK(BM_SpecTradeOff)->Unit(benchmark::kMillisecond);

}  // namespace
