#pragma once

// Whether the files of a campaign sample the same frequencies, and if not, why.

#include <optional>
#include <string>
#include <vector>

#include "cli/campaign.h"

namespace tellmar {

/// The first comparison that fails in tellmar's order: point index outermost, then the pairs
/// of files first < second in list order.
struct SyncFailure {
  int point;
  int first;
  int second;
};

/// tellmar's check with `tolerance`: a difference strictly greater fails, not-a-number passes,
/// a point past a file's end is 0 Hz. Costs files x points, as tellmar's does.
[[nodiscard]] std::optional<SyncFailure> first_sync_failure(const SpectrumSet& set,
                                                            double tolerance);

/// "Frequency synchronization error at point 57: a.txt:57 has 580 Hz, b.txt:57 has 580.02 Hz";
/// where the numbers as shown hide it, the difference and `tolerance` follow: "..., b.txt:2 has
/// 110.01 Hz, 0.010000000000005116 Hz from 110 Hz, more than 0.01".
[[nodiscard]] std::string describe(const Campaign& campaign, const SyncFailure& failure,
                                   double tolerance);

/// Why file `f` disagrees with file `reference` (the first, unless said) beyond `tolerance`: a
/// point missing or extra, a different number of points, all frequencies shifted, a different
/// step, or single points off; the last line says what to do. Empty when it agrees.
/// "b.txt: 3 points where a.txt has 4; it has no point at 30 Hz (a.txt:3); re-export on the same
/// frequencies or use tellmar-stats convert --onto a.txt"
[[nodiscard]] std::vector<std::string> disagreement(const Campaign& campaign, int f,
                                                    double tolerance, int reference = 0);

/// For commands that need one frequency axis: every file has the first file's number of points
/// and agrees with it within `tolerance`; otherwise fails with status 1, the verdict and the
/// diagnosis as messages. Requires `require_loaded`.
void require_agreement(const Campaign& campaign, double tolerance);

}  // namespace tellmar
