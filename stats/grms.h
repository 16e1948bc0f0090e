#pragma once

// The rms of a PSD curve (grms for an acceleration PSD in g^2/Hz): the root of the area under
// it, over the whole curve and over frequency bands.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tellmar {

/// How the curve runs between two points: a power law (a straight line on log-log axes), or a
/// straight line on linear axes.
enum class Integration { loglog, trapz };

struct Grms {
  double total = 0.0;
  std::vector<double> bands;  // one per band, in the order of the edges
  int bad_point = -1;  // loglog: the first point (from 0) with a frequency or amplitude that is
                       // not positive; `total` and `bands` are then not computed
};

/// The rms of the curve through (frequency[i], amplitude[i]) over all of it and over each band
/// [edges[b], edges[b + 1]]. A segment that crosses an edge is split there, the curve at the
/// edge following the same power law or line; a band with no data is 0. Any finite values are
/// taken: where the direct forms would overflow or underflow, loglog works in the log domain
/// and trapz on values scaled by powers of two, so a root that is a normal double comes out
/// within 1e-12 of the exact one (1e305 flat from 20 to 2000 Hz -> 1.407e154). A trapz area
/// below zero has no root: not a number.
/// loglog: 100 Hz 0.01, 1000 Hz 0.001 -> 1.517427; bands 100,316.227766,1000 -> 1.072983 each.
/// trapz: 20 Hz 0.04, 2000 Hz 0.04 -> 8.899438.
/// Requires as many amplitudes as frequencies.
[[nodiscard]] Grms compute_grms(std::span<const double> frequency,
                                std::span<const double> amplitude, std::span<const double> edges,
                                Integration method);

/// ln(frequency[i] / frequency[i - 1]) for each segment i >= 1, the part of the power law's
/// area that curves on one frequency axis share: computed once for a whole campaign.
[[nodiscard]] std::vector<double> log_steps(std::span<const double> frequency);

/// `compute_grms` with the curve's `log_steps` given; empty: computed here.
[[nodiscard]] Grms compute_grms(std::span<const double> frequency,
                                std::span<const double> amplitude, std::span<const double> edges,
                                Integration method, std::span<const double> steps);

/// "100,316.227766,1000" and "100, 316.227766, 1000" -> {100, 316.227766, 1000}: at least two
/// finite positive edges, rising. Throws std::invalid_argument with a message for the user
/// otherwise.
[[nodiscard]] std::vector<double> parse_band_edges(std::string_view text);

/// The column name of the band between `low` and `high`, as "%g-%g":
/// 100, 316.227766 -> "100-316.228".
[[nodiscard]] std::string band_name(double low, double high);

}  // namespace tellmar
