#include "plot/svg.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace tellmar {

static constexpr char HEX_DIGITS[] = "0123456789abcdef";

static std::int64_t tenths_of(double value) {
  // requires a finite value within the picture; layout keeps every coordinate there
  assert(std::isfinite(value) && std::fabs(value) < 1e12);
  // llround without the library call: the fraction left by truncation decides, exactly
  const double scaled = value * 10;
  auto tenths = static_cast<std::int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(tenths);
  if (fraction >= 0.5) ++tenths;
  if (fraction <= -0.5) --tenths;
  return tenths;
}

// tenths 123 -> "12.3", 5 -> ".5", -25 -> "-2.5", 1000 -> "100", 0 -> "0", written at `out`
// (room for 18 characters); returns the end.
static char* write_tenths(char* out, std::int64_t tenths) {
  if (tenths < 0) {
    *out++ = '-';
    tenths = -tenths;
  }
  const std::int64_t whole = tenths / 10;
  const auto tenth = static_cast<char>('0' + tenths % 10);
  if (whole != 0 || tenth == '0') out = std::to_chars(out, out + 16, whole).ptr;
  if (tenth != '0') {
    *out++ = '.';
    *out++ = tenth;
  }
  return out;
}

static void append_tenths(std::string& out, std::int64_t tenths) {
  std::array<char, 24> buffer;
  out.append(buffer.data(), write_tenths(buffer.data(), tenths));
}

std::string pixels(double value) {
  std::string out;
  append_tenths(out, tenths_of(value));
  return out;
}

// Length of the valid UTF-8 character XML allows that starts `rest`, or 0 when there is none
// (a C1 control, U+FFFE and U+FFFF count as none).
static std::size_t character_length(std::string_view rest) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return (lead < 0x20 || lead == 0x7f) ? 0 : 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t smallest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1fU, smallest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0fU, smallest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07U, smallest = 0x10000;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0U) != 0x80) return 0;
    code = (code << 6U) | (byte(i) & 0x3fU);
  }
  const bool overlong = code < smallest;
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  const bool c1_control = code >= 0x80 && code <= 0x9f;
  const bool not_a_character = code == 0xfffe || code == 0xffff || code > 0x10ffff;
  if (overlong || surrogate || c1_control || not_a_character) return 0;
  return length;
}

std::string shown_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = character_length(text);
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(text[0]);
      shown += "\\x";
      shown += HEX_DIGITS[byte >> 4U];
      shown += HEX_DIGITS[byte & 0xfU];
      text.remove_prefix(1);
    } else {
      shown += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return shown;
}

std::string xml_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : shown_text(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

int character_count(std::string_view shown) noexcept {
  int count = 0;
  for (const char c : shown) {
    if ((static_cast<unsigned char>(c) & 0xc0U) != 0x80) ++count;
  }
  return count;
}

// Byte offset of character `index` of `shown`, or its size when it has fewer characters.
static std::size_t offset_of_character(std::string_view shown, int index) {
  int count = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if ((static_cast<unsigned char>(shown[i]) & 0xc0U) != 0x80) {
      if (count == index) return i;
      ++count;
    }
  }
  return shown.size();
}

std::string shortened(std::string_view shown, int limit) {
  assert(limit >= 3);
  const int count = character_count(shown);
  if (count <= limit) return std::string(shown);
  // limit 12 of 22 characters: 5 from the start, "…", 6 from the end
  const int kept_end = (limit - 1) / 2 + (limit - 1) % 2;
  const int kept_start = limit - 1 - kept_end;
  std::string cut(shown.substr(0, offset_of_character(shown, kept_start)));
  cut += "\u2026";
  cut += shown.substr(offset_of_character(shown, count - kept_end));
  return cut;
}

void line(std::string& svg, double x1, double y1, double x2, double y2,
          std::string_view attributes) {
  svg += "<line x1=\"" + pixels(x1) + "\" y1=\"" + pixels(y1) + "\" x2=\"" + pixels(x2) +
         "\" y2=\"" + pixels(y2) + "\"";
  svg += attributes;
  svg += "/>\n";
}

void text(std::string& svg, double x, double y, std::string_view content,
          std::string_view attributes) {
  svg += "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\"";
  svg += attributes;
  svg += '>';
  svg += xml_escaped(content);
  svg += "</text>\n";
}

char* Polyline::write_number(char* out, std::int64_t tenths) {
  // a minus sign separates numbers by itself
  if (!after_command && tenths >= 0) *out++ = ' ';
  after_command = false;
  return write_tenths(out, tenths);
}

void Polyline::end_polyline() {
  if (points_in_polyline == 1) data += "h0";
  points_in_polyline = 0;
}

void Polyline::move_to(double x, double y) {
  end_polyline();
  last_x = tenths_of(x);
  last_y = tenths_of(y);
  std::array<char, 48> buffer;  // a command and two numbers
  char* end = buffer.data();
  *end++ = 'M';
  after_command = true;
  end = write_number(end, last_x);
  end = write_number(end, last_y);
  data.append(buffer.data(), end);
  points_in_polyline = 1;
}

// Each point's text is written in place and added at once: at full capacity
// (bench/make_bench_data.py 400 x 2000, about 370 000 points written) a point costs about 170
// instructions so, 360 with a std::string per number and std::llround.
void Polyline::line_to(double x, double y) {
  // requires a polyline begun by move_to
  assert(points_in_polyline > 0);
  const std::int64_t x_tenths = tenths_of(x);
  const std::int64_t y_tenths = tenths_of(y);
  if (x_tenths == last_x && y_tenths == last_y) return;
  std::array<char, 48> buffer;  // a command and two numbers
  char* end = buffer.data();
  if (points_in_polyline == 1) {
    *end++ = 'l';
    after_command = true;
  }
  end = write_number(end, x_tenths - last_x);
  end = write_number(end, y_tenths - last_y);
  data.append(buffer.data(), end);
  last_x = x_tenths;
  last_y = y_tenths;
  ++points_in_polyline;
}

void Polyline::close() {
  if (points_in_polyline > 1) data += 'z';
  points_in_polyline = 0;
}

std::string Polyline::finish() {
  end_polyline();
  std::string finished;
  finished.swap(data);
  return finished;
}

}  // namespace tellmar
