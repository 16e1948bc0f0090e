// Arbitrary bytes as a small target and constraints for the optimiser. Whatever it is given
// that the command would pass on, it returns a valid specification: at most N breakpoints from
// F1 to F2, rising and spaced, slopes within the limit, at or above the target, a finite area
// that is the breakpoints' own; it never aborts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "spec/specification.h"
#include "stats/grms.h"

namespace {

// The bytes read one at a time, 0 past the end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  double next() { return at_ < size_ ? data_[at_++] / 255.0 : 0.0; }  // in [0, 1]

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const int count = 2 + static_cast<int>(bytes.next() * 40);
  std::vector<double> frequency;
  std::vector<double> level;
  double f = 1.0 + 100.0 * bytes.next();
  for (int p = 0; p < count; ++p) {
    frequency.push_back(f);
    level.push_back(std::pow(10.0, 8.0 * bytes.next() - 6.0));  // 1e-6 to 100
    f *= 1.0 + 1e-4 + bytes.next();
  }
  tellmar::SpecConstraints constraints;
  constraints.points = 2 + static_cast<int>(bytes.next() * 10);
  const double first = frequency.front();
  const double last = frequency.back();
  constraints.low = first * std::pow(last / first, 0.3 * bytes.next());
  constraints.high = last / std::pow(last / first, 0.3 * bytes.next());
  const double slope = bytes.next();
  if (slope > 0.0) constraints.max_slope = 40.0 * (slope - 1.0 / 255.0);  // 0 included
  constraints.min_spacing = 3.0 * bytes.next() * bytes.next();
  if (!(constraints.low < constraints.high) ||
      !tellmar::spacing_fits(constraints.low, constraints.high, constraints.min_spacing)) {
    return 0;  // refused by the command before the optimiser
  }
  const tellmar::Specification spec = tellmar::find_specification(frequency, level, constraints);
  const auto& b = spec.breakpoints;
  require(b.size() >= 2 && b.size() <= static_cast<std::size_t>(constraints.points));
  require(b.front().frequency == constraints.low && b.back().frequency == constraints.high);
  std::vector<double> f_out;
  std::vector<double> g_out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    require(std::isfinite(b[i].level) && b[i].level > 0.0);
    if (i > 0) {
      require(std::log2(b[i].frequency / b[i - 1].frequency) >=
              constraints.min_spacing * (1.0 - 1e-9));
      require(std::fabs(tellmar::slope_db_per_octave(b[i - 1], b[i])) <=
              constraints.max_slope * (1.0 + 1e-9) + 1e-9);
    }
    f_out.push_back(b[i].frequency);
    g_out.push_back(b[i].level);
  }
  require(tellmar::envelope_shortfall(frequency, level, b) <= 1.0 + 1e-12);
  const double rms = tellmar::compute_grms(f_out, g_out, {}, tellmar::Integration::loglog).total;
  require(std::isfinite(spec.area) && spec.area > 0.0);
  require(std::fabs(rms * rms - spec.area) <= 1e-12 * spec.area);
  return 0;
}
