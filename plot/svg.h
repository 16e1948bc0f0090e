#pragma once

// The few pieces an SVG document is written with. Every number goes through one format (pixels
// rounded to a tenth, shortest text) and every text through one escape, so that the same
// picture always has the same bytes and no name can break the XML or the reader's terminal.

#include <cstdint>
#include <string>
#include <string_view>

namespace tellmar {

/// A coordinate in pixels, rounded to a tenth (halves away from zero), in its shortest text.
/// 12.34 -> "12.3", 0.5 -> ".5", -2.25 -> "-2.3", 100 -> "100", -0.04 -> "0".
[[nodiscard]] std::string pixels(double value);

/// `text` as it is shown: each byte below 0x20, 0x7F, each byte of a C1 control and each byte
/// that is not part of a valid UTF-8 character (XML allows none of them) as "\\x" and two hex
/// digits. "a\x1b[2J" -> "a\\x1b[2J", "m\xc3\xa4" unchanged, "\xff" -> "\\xff".
[[nodiscard]] std::string shown_text(std::string_view text);

/// `shown_text(text)` with &, <, > and " as XML references, ready for content or attributes.
/// "a<b & \"c\"" -> "a&lt;b &amp; &quot;c&quot;".
[[nodiscard]] std::string xml_escaped(std::string_view text);

/// The characters of `shown` (UTF-8) counted once each, the unit text widths are estimated in.
[[nodiscard]] int character_count(std::string_view shown) noexcept;

/// `shown` cut to at most `limit` characters (limit >= 3), keeping its start and its end around
/// "…": "run_0001_long_name.txt" at 12 -> "run_0…me.txt".
[[nodiscard]] std::string shortened(std::string_view shown, int limit);

/// Appends `<line x1="X1" y1="Y1" x2="X2" y2="Y2"ATTRIBUTES/>`; `attributes`, when given,
/// start with a space.
void line(std::string& svg, double x1, double y1, double x2, double y2,
          std::string_view attributes = {});

/// Appends `<text x="X" y="Y"ATTRIBUTES>CONTENT</text>`, the content escaped; `attributes`,
/// when given, start with a space.
void text(std::string& svg, double x, double y, std::string_view content,
          std::string_view attributes = {});

/// Path data of polylines on whole tenths of a pixel: the first point of each polyline absolute,
/// the rest relative, so that long curves stay small. A point repeating the one before is
/// dropped; a polyline of one point becomes a dot (a zero-length "h0", shown by round caps).
/// move_to(10, 20), line_to(10.5, 18), line_to(11, 18.04) -> "M10 20l.5-2 .5 0".
class Polyline {
 public:
  void move_to(double x, double y);
  void line_to(double x, double y);
  /// Ends the current polyline back at its first point.
  void close();
  [[nodiscard]] bool empty() const noexcept { return data.empty(); }
  /// The path data, with the last polyline ended; the Polyline is left empty.
  [[nodiscard]] std::string finish();

 private:
  void end_polyline();
  char* write_number(char* out, std::int64_t tenths);
  std::string data;
  std::int64_t last_x = 0;
  std::int64_t last_y = 0;
  int points_in_polyline = 0;
  bool after_command = false;
};

}  // namespace tellmar
