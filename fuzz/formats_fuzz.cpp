// Arbitrary bytes as an export, text and UFF alike. The readers never read past the bytes (the
// sanitizers see a copy of exactly their size), hold no more points than the bytes can write,
// give only finite numbers, and what they give comes back from tellmar's two-column text
// through tellmar's scanner to the bit, the same text whether made from the digits the export
// wrote or from the values alone.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "formats/formats.h"
#include "spectra/number_scan.h"

namespace {

void check_curves(const tellmar::ReadResult& result, std::size_t size) {
  if (result.error.empty() == result.curves.empty()) std::abort();
  std::size_t points = 0;
  for (const tellmar::Curve& curve : result.curves) {
    if (curve.frequency.size() != curve.amplitude.size()) std::abort();
    points += curve.frequency.size();
    for (std::size_t p = 0; p < curve.frequency.size(); ++p) {
      if (!std::isfinite(curve.frequency[p]) || !std::isfinite(curve.amplitude[p])) std::abort();
    }
    // Every point costs at least two bytes of text or four of a 58b block.
    if (points > size) std::abort();
    const std::string text = tellmar::two_column_text(curve.frequency, curve.amplitude);
    // The digits the export wrote give the same text as the values alone.
    if (tellmar::two_column_text(curve.frequency, curve.amplitude, curve.frequency_written,
                                 curve.amplitude_written) != text) {
      std::abort();
    }
    std::string_view rest = text;
    for (std::size_t p = 0; p < curve.frequency.size(); ++p) {
      for (const double expected : {curve.frequency[p], curve.amplitude[p]}) {
        const tellmar::ScanResult scan = tellmar::scan_number(rest);
        if (!scan.read ||
            std::bit_cast<std::uint64_t>(scan.value) != std::bit_cast<std::uint64_t>(expected)) {
          std::abort();
        }
        rest.remove_prefix(scan.consumed + 1);  // the number and its space or line end
      }
    }
    if (!rest.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is a read past an allocation.
  const auto copy = std::make_unique<char[]>(size);
  std::copy(data, data + size, copy.get());
  const std::string_view bytes(copy.get(), size);

  check_curves(tellmar::read_text(bytes, {}), size);
  check_curves(tellmar::read_uff(bytes), size);
  (void)tellmar::looks_like_uff(bytes);
  if (size > 0) {
    // The first byte picks columns, lines to skip and the decimal comma.
    tellmar::TextChoices choices;
    choices.frequency_column = 1 + data[0] % 4;
    choices.amplitude_column = 1 + (data[0] / 4 + choices.frequency_column) % 4;
    if (choices.amplitude_column == choices.frequency_column) choices.amplitude_column = 0;
    if (choices.amplitude_column == 0) choices.frequency_column = 0;
    choices.skip = data[0] % 3;
    choices.decimal_comma = (data[0] & 0x80) != 0;
    check_curves(tellmar::read_text(bytes, choices), size);
  }
  return 0;
}
