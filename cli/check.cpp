// check: one block per file (its summary and what is odd about it), then tellmar's verdict.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "run/run_averaging.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

constexpr std::size_t TOKEN_BYTES = 20;      // of the text where the data ends
constexpr std::size_t LINE_BYTES = 1 << 16;  // of its line, read to tell the cause
constexpr double UNEVEN_STEP = 0.001;        // a step off by more than 0.1 % is worth a line

// Up to `count` bytes of `path` from `offset`.
std::string read_bytes(const std::string& path, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::size_t read = 0;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    read = std::fread(bytes.data(), 1, count, file);
  }
  std::fclose(file);
  bytes.resize(read);
  return bytes;
}

// The text at `offset` up to white space, at most `most` bytes of it.
std::string token_at(const std::string& path, std::uint64_t offset, std::size_t most) {
  std::string token = read_bytes(path, offset, most);
  const auto end = std::find_if(token.begin(), token.end(),
                                [](char c) { return is_space(static_cast<unsigned char>(c)); });
  token.erase(end, token.end());
  return token;
}

// "a.txt:3:4"
std::string place_text(const std::string& name, const Place& place) {
  return shown(name) + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "20,5" or "-0,01": digits, one comma, digits.
bool is_decimal_comma_field(std::string_view field) {
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
  const auto comma = field.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == field.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i != comma && !is_digit(field[i])) return false;
  }
  return true;
}

bool starts_with_word(std::string_view text, const char* word) {
  const std::size_t length = std::strlen(word);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if ((text[i] | 0x20) != word[i]) return false;
  }
  return true;
}

// The likely cause of the data ending at `token`, on a line that reads `line`.
std::string cause_of_end(std::string_view token, std::string_view line, std::int32_t points) {
  if (token.substr(0, 3) == "\xef\xbb\xbf") return " (a byte-order mark)";
  int decimal_commas = 0;
  for (std::size_t at = 0; at < line.size();) {
    while (at < line.size() && is_space(static_cast<unsigned char>(line[at]))) ++at;
    std::size_t end = at;
    while (end < line.size() && !is_space(static_cast<unsigned char>(line[end]))) ++end;
    if (end > at && is_decimal_comma_field(line.substr(at, end - at))) ++decimal_commas;
    at = end;
  }
  if (decimal_commas >= 2) return " (a decimal comma)";
  if (token.find(',') != std::string_view::npos) return " (a comma between numbers)";
  std::string_view word = token;
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
  if (starts_with_word(word, "nan") || starts_with_word(word, "inf")) {
    return " (nan and inf are not numbers to tellmar)";
  }
  const char first = token.empty() ? ' ' : token.front();
  const bool could_start_number = is_digit(first) || first == '-' || first == '+' || first == '.';
  if (points == 0 && !could_start_number) return " (a header line)";
  return "";
}

// NAME:LINE:COL: data ends at "TOKEN" (cause)
std::string data_end_line(const std::string& name, const CampaignFile& file, std::int32_t points) {
  const std::uint64_t at = file.trace.end_at;
  const Place place = locate(name, at);
  const std::uint64_t line_start = at - (place.column - 1);
  std::string line = read_bytes(name, line_start, LINE_BYTES);
  line = line.substr(0, line.find('\n'));
  const std::string token = token_at(name, at, TOKEN_BYTES);
  return place_text(name, place) + ": data ends at \"" + shown(token) + "\"" +
         cause_of_end(token, line, points);
}

// NAME:LINE:COL: amplitude missing at point P (read as 0), N in all
std::string missing_amplitude_line(const std::string& name, const DataTrace& trace) {
  std::size_t first = 0;
  std::uint64_t missing = 0;
  for (std::size_t p = trace.amplitude_read.size(); p-- > 0;) {
    if (!trace.amplitude_read[p]) {
      first = p;
      ++missing;
    }
  }
  if (missing == 0) return {};
  Place place = locate(name, trace.amplitude_at[first]);
  const Place frequency = locate(name, trace.frequency_at[first]);
  if (place.line != frequency.line) {
    // Nothing more on the frequency's line (the end of the file, say): point just past it.
    const std::string number = token_at(name, trace.frequency_at[first], TOKEN_BYTES * 4);
    place = {frequency.line, frequency.column + number.size()};
  }
  std::string line = place_text(name, place) + ": amplitude missing at point " +
                     std::to_string(first + 1) + " (read as 0)";
  if (missing > 1) line += ", " + std::to_string(missing) + " in all";
  return line;
}

// The odd things about one loaded file's points.
void point_findings(const Campaign& campaign, int f, std::vector<std::string>& lines) {
  const SpectrumSet& set = *campaign.set;
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  const auto& frequency = set.frequency[static_cast<std::size_t>(f)];
  const auto& amplitude = set.amplitude[static_cast<std::size_t>(f)];
  const int points = set.point_count[static_cast<std::size_t>(f)];
  const auto line_of = [&](int p) { return point_place(campaign, f, p) + ": "; };

  int falling = 0;
  int first_falling = 0;
  for (int p = 1; p < points; ++p) {
    const auto at = static_cast<std::size_t>(p);
    if (!(frequency[at] > frequency[at - 1]) && falling++ == 0) first_falling = p;
  }
  if (falling > 0) {
    const auto at = static_cast<std::size_t>(first_falling);
    std::string line = line_of(first_falling) + "frequency " + human(frequency[at]) +
                       " Hz at point " + std::to_string(first_falling + 1) +
                       " does not rise from " + human(frequency[at - 1]) + " Hz";
    if (falling > 1) line += ", " + std::to_string(falling) + " in all";
    lines.push_back(line);
  }

  const double step = set.frequency_step[static_cast<std::size_t>(f)];
  // Where frequencies fall, the step says nothing more.
  if (falling == 0 && points >= 3 && std::isfinite(step) && step != 0.0) {
    double largest = 0.0;
    int where = 0;
    for (int p = 1; p < points; ++p) {
      const auto at = static_cast<std::size_t>(p);
      const double deviation = std::fabs(frequency[at] - frequency[at - 1] - step);
      if (deviation > largest) {
        largest = deviation;
        where = p;
      }
    }
    if (largest > UNEVEN_STEP * std::fabs(step)) {
      const auto at = static_cast<std::size_t>(where);
      lines.push_back(line_of(where) + "step " + human(frequency[at] - frequency[at - 1]) +
                      " Hz from point " + std::to_string(where) + " to " +
                      std::to_string(where + 1) + ", where the file's step is " + human(step) +
                      " Hz");
    }
  }

  // Amplitudes that were read but have no logarithm; a missing one has its own line.
  int not_positive = 0;
  int first_not_positive = 0;
  int not_finite = 0;
  int first_not_finite = 0;
  for (int p = 0; p < points; ++p) {
    const auto at = static_cast<std::size_t>(p);
    if (at < file.trace.amplitude_read.size() && !file.trace.amplitude_read[at]) continue;
    if (!std::isfinite(amplitude[at])) {
      if (not_finite++ == 0) first_not_finite = p;
    } else if (amplitude[at] <= 0.0) {
      if (not_positive++ == 0) first_not_positive = p;
    }
  }
  if (not_positive > 0) {
    std::string line = line_of(first_not_positive) + "amplitude " +
                       human(amplitude[static_cast<std::size_t>(first_not_positive)]) +
                       " at point " + std::to_string(first_not_positive + 1) +
                       " is not positive (no logarithm)";
    if (not_positive > 1) line += ", " + std::to_string(not_positive) + " in all";
    lines.push_back(line);
  }
  if (not_finite > 0) {
    std::string line = line_of(first_not_finite) + "amplitude " +
                       human(amplitude[static_cast<std::size_t>(first_not_finite)]) + " at point " +
                       std::to_string(first_not_finite + 1) + " is not finite";
    if (not_finite > 1) line += ", " + std::to_string(not_finite) + " in all";
    lines.push_back(line);
  }
}

// NAME: 199 points, 20 to 2000 Hz, step 10 Hz
std::string summary_line(const Campaign& campaign, int f) {
  const SpectrumSet& set = *campaign.set;
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  std::string name = shown(file.name);
  if (file.name_length > file.name.size()) name += "...";
  switch (file.state) {
    case FileState::name_too_long:
      return name + ": not read: name longer than " + std::to_string(MAX_NAME_LENGTH) +
             " characters";
    case FileState::cannot_open:
      return name + ": cannot be opened: " + reason_text(file.error);
    case FileState::cannot_read:
      return name + ": cannot be read: " + reason_text(file.error);
    case FileState::loaded:
    case FileState::too_many_points:
      break;
  }
  const auto& frequency = set.frequency[static_cast<std::size_t>(f)];
  const int points = set.point_count[static_cast<std::size_t>(f)];
  std::string line = name + ": " + plural(points, "point", "points");
  if (points == 1) line += ", " + human(frequency[0]) + " Hz";
  if (points >= 2) {
    line += ", " + human(frequency[0]) + " to " +
            human(frequency[static_cast<std::size_t>(points - 1)]) + " Hz, step " +
            human(set.frequency_step[static_cast<std::size_t>(f)]) + " Hz";
  }
  return line;
}

std::vector<std::string> file_block(const Campaign& campaign, int f, double tolerance) {
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  std::vector<std::string> lines{summary_line(campaign, f)};
  const bool listed = !campaign.list_name.empty();
  if (!listed && file.name_length > static_cast<std::uint64_t>(MAX_NAME_LENGTH)) {
    lines.push_back(shown(file.name) + ": a name over " + std::to_string(MAX_NAME_LENGTH) +
                    " characters, which tellmar refuses in " + LIST_FILE_NAME);
  }
  if (!listed && std::any_of(file.name.begin(), file.name.end(),
                             [](char c) { return is_space(static_cast<unsigned char>(c)); })) {
    lines.push_back(shown(file.name) + ": a name with white space, which " + LIST_FILE_NAME +
                    " cannot hold");
  }
  if (file.state != FileState::loaded && file.state != FileState::too_many_points) return lines;

  const std::int32_t points = campaign.set->point_count[static_cast<std::size_t>(f)];
  if (file.state == FileState::too_many_points) {
    const Place place = locate(file.name, file.trace.end_at);
    lines.push_back(shown(file.name) + ":" + std::to_string(place.line) + ": point " +
                    std::to_string(MAX_POINTS + 1) + " is past tellmar's limit of " +
                    std::to_string(MAX_POINTS) + " points");
  } else if (file.trace.stopped_by_text) {
    lines.push_back(data_end_line(file.name, file, points));
  }
  if (std::string line = missing_amplitude_line(file.name, file.trace); !line.empty()) {
    lines.push_back(std::move(line));
  }
  point_findings(campaign, f, lines);
  if (f > 0 && campaign.files[0].state == FileState::loaded) {
    for (std::string& line : disagreement(campaign, f, tolerance)) lines.push_back(std::move(line));
  }
  return lines;
}

// What tellmar would print and whether it would complete, from the first trouble in its order.
std::pair<std::string, bool> verdict(const Campaign& campaign) {
  if (campaign.list_unreadable) return {"Failed to open file: " + shown(LIST_FILE_NAME), false};
  for (const CampaignFile& file : campaign.files) {
    std::string name = shown(file.name);
    switch (file.state) {
      case FileState::loaded:
        continue;
      case FileState::name_too_long:
        if (file.name_length > file.name.size()) name += "...";
        return {"File name too long: " + name, false};
      case FileState::cannot_open:
      case FileState::cannot_read:
        return {"Failed to open file: " + name, false};
      case FileState::too_many_points:
        return {"Too many points in file: " + name, false};
    }
  }
  if (campaign.too_many_files) {
    return {std::string("Too many files listed in ") + LIST_FILE_NAME, false};
  }
  // The verdict is always tellmar's own tolerance; --tol only widens or narrows the diagnosis.
  if (const auto failure = first_sync_failure(*campaign.set, FREQUENCY_TOLERANCE)) {
    return {describe(campaign, *failure, FREQUENCY_TOLERANCE), false};
  }
  const SpectrumSet& set = *campaign.set;
  return {plural(set.file_count, "file", "files") + ", " +
              plural(set.max_point_count, "point", "points"),
          true};
}

void run_check(const Inputs& inputs) {
  const Campaign campaign = read_campaign(inputs, true);
  if (campaign.list_unreadable && !inputs.list.empty()) {
    fail(STATUS_USAGE,
         "cannot read " + shown(inputs.list) + ": " + reason_text(campaign.list_error));
  }
  std::string text;
  for (int f = 0; f < static_cast<int>(campaign.files.size()); ++f) {
    for (const std::string& line : file_block(campaign, f, inputs.tolerance)) {
      text += line;
      text += '\n';
    }
  }
  if (campaign.too_many_files) {
    text += "more than " + std::to_string(MAX_FILES) +
            " names: " + shown(campaign.first_extra_name) + " is one too many\n";
  }
  const auto [said, completes] = verdict(campaign);
  text += completes ? "tellmar would complete: " : "tellmar would stop: ";
  text += said;
  text += '\n';
  write_result(inputs.output, text, false);
  if (!completes) throw StatsFailure{STATUS_DATA, {}};
}

}  // namespace

void add_check_command(CLI::App& app) {
  const auto inputs = std::make_shared<Inputs>();
  CLI::App* const check = app.add_subcommand(
      "check", "Say what tellmar will do with the files, and why (the default command)");
  check->footer(
      "Example: tellmar-stats check run*.txt\n"
      "Exit status 0 when tellmar would complete, 1 when it would stop.");
  add_inputs(*check, *inputs, "Write the report to this file instead of standard output");
  check->callback([inputs] { run_check(*inputs); });

  // No command: check, with the options given to the program itself.
  const auto defaults = std::make_shared<Inputs>();
  add_inputs(app, *defaults, "Write the result to this file instead of standard output");
  app.callback([&app, defaults] {
    if (!app.get_subcommands().empty()) return;
    // "tellmar-stats tabel": a mistyped command, not a file of that name.
    const std::vector<std::string>& files = defaults->files;
    if (!files.empty() && !std::filesystem::exists(files.front()) &&
        std::all_of(files.front().begin(), files.front().end(),
                    [](char c) { return c >= 'a' && c <= 'z'; })) {
      std::vector<std::string> commands;
      for (const CLI::App* command : app.get_subcommands({})) {
        commands.push_back(command->get_name());
      }
      fail(STATUS_USAGE,
           with_suggestion("unknown command \"" + files.front() + "\"", files.front(), commands));
    }
    run_check(*defaults);
  });
}

}  // namespace tellmar
