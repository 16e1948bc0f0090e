#pragma once

// Number options of tellmar-stats: the text must be one finite number within the option's
// limits, or the option is refused naming the limits in words.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace CLI {
class Validator;
}

namespace tellmar {

/// The number that all of `text` is, when it is a finite one: "0.05" -> 0.05, "1e-320" -> the
/// subnormal; "nan", "inf", "1e999", "", " 1", "1x" -> none.
[[nodiscard]] std::optional<double> finite_number(std::string_view text);

/// "20:2000" -> {20, 2000}: two finite numbers around one colon; none otherwise. The caller
/// checks the limits its option has.
[[nodiscard]] std::optional<std::pair<double, double>> finite_pair(std::string_view text);

/// A CLI11 check: a finite number from `low` to `high` (both included). On refusal:
/// "\"nan\" is not LIMITS", with `limits` in words ("a number of Hz, 0 or more").
[[nodiscard]] CLI::Validator number_within(double low, double high, const std::string& limits);

/// A CLI11 check from a parser that throws std::invalid_argument: its message, or "" when the
/// text parses.
template <typename Parse>
[[nodiscard]] std::function<std::string(const std::string&)> refusal_of(Parse parse) {
  return [parse](const std::string& text) -> std::string {
    try {
      (void)parse(text);
    } catch (const std::invalid_argument& error) {
      return error.what();
    }
    return {};
  };
}

/// A CLI11 check for a name: refuses the empty one, which would mean "not given".
[[nodiscard]] CLI::Validator non_empty_name();

}  // namespace tellmar
