/*
 * Reads option text as finite numbers and wraps them as CLI11 checks that return an empty string
 * to accept the text, or a refusal message otherwise.
 */
#include "cli/number_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

namespace tellmar {

std::optional<double> finite_number(std::string_view text) {
  double value = 0.0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // from_chars must use up all the text, so " 1" and "1x" fail; "1e999" fails as out of range, and
  // isfinite drops "nan" and "inf".
  if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::pair<double, double>> finite_pair(std::string_view text) {
  // Only the first colon splits the text, so "1:2:3" leaves "2:3" as the second part, which
  // finite_number refuses.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = finite_number(text.substr(0, colon));
  const auto second = finite_number(text.substr(colon + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

CLI::Validator number_within(double low, double high, const std::string& limits) {
  return CLI::Validator(
      [low, high, limits](std::string& text) -> std::string {
        const auto value = finite_number(text);
        // NaN never reaches the comparison because finite_number refuses it; both limits count as
        // inside.
        if (value && *value >= low && *value <= high) return {};
        return "\"" + text + "\" is not " + limits;
      },
      "", "");
}

CLI::Validator non_empty_name() {
  return CLI::Validator(
      [](std::string& text) -> std::string { return text.empty() ? "an empty name" : ""; }, "", "");
}

}  // namespace tellmar
