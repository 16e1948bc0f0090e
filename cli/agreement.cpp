/*
 * Explains why the frequencies of a campaign's files disagree. first_sync_failure finds the first
 * failing point and the pair of files at it, and describe turns that into the verdict line.
 * disagreement compares one file with a reference file and picks one cause: a point missing or
 * extra, a different count, a shift, a different step, or single points off. require_agreement
 * runs disagreement for every file after the first against the first file, puts the verdict above
 * those lines and throws them as one StatsFailure with status STATUS_DATA. Places and numbers in
 * the text come from point_place and human.
 */
#include "cli/agreement.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "cli/failure.h"
#include "cli/statistics_options.h"

namespace tellmar {
namespace {

double frequency_at(const SpectrumSet& set, int f, int p) {
  return set.frequency[static_cast<std::size_t>(f)][static_cast<std::size_t>(p)];
}

int points_of(const SpectrumSet& set, int f) {
  return set.point_count[static_cast<std::size_t>(f)];
}

// "a.txt:57 has 580 Hz", or "a.txt has no point 57 (read as 0 Hz)".
std::string point_text(const Campaign& campaign, int f, int p) {
  // A point past the file's last point has no line to name, so point_place is never asked for it;
  // the text gives only the 1-based number.
  if (p >= points_of(*campaign.set, f)) {
    return shown(campaign.files[static_cast<std::size_t>(f)].name) + " has no point " +
           std::to_string(p + 1) + " (read as 0 Hz)";
  }
  return point_place(campaign, f, p) + " has " + human(frequency_at(*campaign.set, f, p)) + " Hz";
}

}  // namespace

// first_unsynchronized_point picks the index, and this loop finds the pair at it, in list order.
// With 100, 100 and 100.02 Hz and tolerance 0.01, the pair (0, 1) differs by 0 and passes, so (0,
// 2) is returned. A NaN difference never compares greater, so it never fails here. A negative
// index means every point agrees.
std::optional<SyncFailure> first_sync_failure(const SpectrumSet& set, double tolerance) {
  const int point = first_unsynchronized_point(set, tolerance);
  if (point < 0) return std::nullopt;
  const auto p = static_cast<std::size_t>(point);
  const auto files = static_cast<std::size_t>(set.file_count);
  for (std::size_t a = 0; a + 1 < files; ++a) {
    for (std::size_t b = a + 1; b < files; ++b) {
      if (std::fabs(set.frequency[a][p] - set.frequency[b][p]) > tolerance) {
        return SyncFailure{point, static_cast<int>(a), static_cast<int>(b)};
      }
    }
  }
  assert(false);  // the widest pair at that index is one of these
  return std::nullopt;
}

// Point numbers in the text are 1-based, so index 56 reads as point 57.
std::string describe(const Campaign& campaign, const SyncFailure& failure, double tolerance) {
  std::string text = "Frequency synchronization error at point " +
                     std::to_string(failure.point + 1) + ": " +
                     point_text(campaign, failure.first, failure.point) + ", " +
                     point_text(campaign, failure.second, failure.point);
  const double first = frequency_at(*campaign.set, failure.first, failure.point);
  const double second = frequency_at(*campaign.set, failure.second, failure.point);
  // 110 and 110.01 read as 0.01 apart, which passes: the difference itself says why not.
  const auto as_read = [](double value) { return std::strtod(human(value).c_str(), nullptr); };
  // Each value is printed with human and read back, as the message shows it. The difference of
  // those is printed and read back too. When that difference is still not above tolerance, the two
  // numbers shown would look as if they agree, so the exact difference and the tolerance are
  // added.
  if (!(as_read(std::fabs(as_read(first) - as_read(second))) > tolerance)) {
    text += ", " + shortest(std::fabs(second - first)) + " Hz from " + human(first) +
            " Hz, more than " + human(tolerance);
  }
  return text;
}

// First walks the points both files have. It counts those off by more than tolerance in `off` and
// keeps the first such index in `first_off`. It also keeps the range of signed differences. Then
// exactly one cause is chosen below.
std::vector<std::string> disagreement(const Campaign& campaign, int f, double tolerance,
                                      int reference) {
  const SpectrumSet& set = *campaign.set;
  const std::string name = shown(campaign.files[static_cast<std::size_t>(f)].name);
  const std::string first_name = shown(campaign.files[static_cast<std::size_t>(reference)].name);
  const std::string remedy =
      "; re-export on the same frequencies or use tellmar-stats convert --onto " + first_name;
  // Compares point p of this file with point q of the reference. The one-missing and one-extra
  // cases use it to test whether the lists line up again once shifted by one index.
  const auto near = [&](int p, int q) {
    return std::fabs(frequency_at(set, f, p) - frequency_at(set, reference, q)) <= tolerance;
  };
  std::vector<std::string> causes;
  const int count = points_of(set, f);
  const int first_count = points_of(set, reference);
  const int common = std::min(count, first_count);
  int off = 0;
  int first_off = -1;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  for (int p = 0; p < common; ++p) {
    const double difference = frequency_at(set, f, p) - frequency_at(set, reference, p);
    if (std::fabs(difference) > tolerance) {
      // The post-increment is 0 only for the first point that is off, so first_off keeps the
      // earliest one.
      if (off++ == 0) first_off = p;
    }
    lowest = std::min(lowest, difference);
    highest = std::max(highest, difference);
  }

  // A different count is always reported. The common points decide whether one point explains it.
  if (count != first_count) {
    std::string line = name + ": " + plural(count, "point", "points") + " where " + first_name +
                       " has " + std::to_string(first_count);
    // The one point that tells the two apart, when the rest agree around it.
    std::string point;
    // Example: 10 20 40 against 10 20 30 40 gives common 3. Only index 2 is off (40 against 30),
    // so first_off is 2. count is first_count - 1, and near(2, 3) holds since 40 matches 40.
    // first_off + 1 equals count, so the line is "no point at 30 Hz". With no point off, the
    // shorter file is missing its end and the longer one goes on.
    if (off == 0 && count < first_count) {
      // 10 20 30 against 10 20 30 40: the end is missing.
      point = "it has no point " + std::string(first_count - count > 1 ? "from " : "at ") +
              human(frequency_at(set, reference, count)) + " Hz (" +
              point_place(campaign, reference, count) + ")" +
              (first_count - count > 1 ? " on" : "");
    } else if (off == 0) {
      // 10 20 30 40 against 10 20 30: it goes on.
      point = "it goes on past " + first_name + "'s last point, from " +
              human(frequency_at(set, f, first_count)) + " Hz (" +
              point_place(campaign, f, first_count) + ")";
    } else if (count == first_count - 1 && near(first_off, first_off + 1) &&
               (first_off + 1 == count || near(count - 1, first_count - 1))) {
      // 10 20 40 against 10 20 30 40: one point left out.
      point = "it has no point at " + human(frequency_at(set, reference, first_off)) + " Hz (" +
              point_place(campaign, reference, first_off) + ")";
    } else if (count == first_count + 1 && near(first_off + 1, first_off) &&
               near(count - 1, first_count - 1)) {
      // 10 20 25 30 against 10 20 30: one point more.
      point = "it has an extra point at " + human(frequency_at(set, f, first_off)) + " Hz (" +
              point_place(campaign, f, first_off) + ")";
    }
    // When one point explains the difference, that line alone is returned with the remedy. The
    // shift and step analysis is skipped.
    if (!point.empty()) return {line + "; " + point + remedy};
    causes.push_back(line);
  }
  // No common point is off. The result is either the count line alone or an empty vector, which
  // means the files agree.
  if (off == 0) {
    if (!causes.empty()) causes.back() += remedy;
    return causes;
  }

  const double shift = frequency_at(set, f, 0) - frequency_at(set, reference, 0);
  const double step = set.frequency_step[static_cast<std::size_t>(f)];
  const double first_step = set.frequency_step[static_cast<std::size_t>(reference)];
  const std::string first_point = point_place(campaign, f, first_off) + " has " +
                                  human(frequency_at(set, f, first_off)) + " Hz, " +
                                  point_place(campaign, reference, first_off) + " has " +
                                  human(frequency_at(set, reference, first_off)) + " Hz";
  // Example: 10 20 30 against 10.5 20.5 30.5 with tolerance 0.01. All 3 points are off and every
  // difference is 0.5, so highest - lowest is 0 and the cause is a shift of 0.5 Hz.
  if (off == common && highest - lowest <= tolerance) {
    // Every point off by about the same amount: an offset, not a sampling difference.
    causes.push_back(name + ": all frequencies shifted by " + human(shift) + " Hz from " +
                     first_name);
  } else if (common >= 2 && std::fabs(shift) <= tolerance &&
             std::fabs(step - first_step) * (common - 1) > tolerance) {
    // The first points agree, but the step difference builds up over common - 1 intervals. Steps 1
    // and 1.001 over 100 points drift 0.001 × 99 = 0.099 Hz, which is more than 0.01.
    causes.push_back(name + ": step " + human(step) + " Hz where " + first_name + " has step " +
                     human(first_step) + " Hz, off from point " + std::to_string(first_off + 1) +
                     " (" + first_point + ")");
  } else {
    // None of the patterns fit. It names the first point off and, when there are more, how many
    // points are off in all.
    std::string line = point_place(campaign, f, first_off) + ": point " +
                       std::to_string(first_off + 1) +
                       " is off: " + human(frequency_at(set, f, first_off)) + " Hz where " +
                       point_place(campaign, reference, first_off) + " has " +
                       human(frequency_at(set, reference, first_off)) + " Hz";
    if (off > 1) line += ", " + std::to_string(off) + " points off in all";
    causes.push_back(line);
  }
  // The remedy goes only on the last line, so it appears once per file.
  causes.back() += remedy;
  return causes;
}

// Every file from index 1 on is compared with file 0. All lines from all files are gathered, so
// one failure lists every file that disagrees.
void require_agreement(const Campaign& campaign, double tolerance) {
  const int files = static_cast<int>(campaign.files.size());
  StatsFailure failure{STATUS_DATA, {}};
  for (int f = 1; f < files; ++f) {
    for (std::string& line : disagreement(campaign, f, tolerance)) {
      failure.lines.push_back(std::move(line));
    }
  }
  if (failure.lines.empty()) return;
  // tellmar's verdict with this tolerance first, then why each file disagrees.
  if (const auto sync = first_sync_failure(*campaign.set, tolerance)) {
    // The verdict goes before the per-file lines. When the check itself finds no failing point,
    // the bare "the files disagree" is used instead.
    failure.lines.insert(failure.lines.begin(),
                         "the files disagree: " + describe(campaign, *sync, tolerance));
  } else {
    failure.lines.insert(failure.lines.begin(), "the files disagree");
  }
  throw failure;
}

}  // namespace tellmar
