/*
 * Sorts event weights into bins and combines copies of a histogram that were filled separately. A
 * spec is checked once, on construction, so the filling code can rely on at least two finite,
 * rising edges. From there fill applies the optional selection and hands the value to fill_value,
 * which puts the weight in one bin or in underflow or overflow. The merge works through add, which
 * accepts only an equal spec.
 */
#include "kernel/vhdiff/histogram.hpp"

#include <algorithm>
#include <cmath>

#include "common/error.hpp"

namespace ruxa::vhdiff {

void check_histogram(const HistogramSpec& s) {
  const std::string who = "histogram '" + s.name + "': ";
  if (s.edges.size() < 2) throw SettingError(who + "needs at least two edges");
  for (std::size_t i = 0; i < s.edges.size(); ++i) {
    if (!std::isfinite(s.edges[i])) throw SettingError(who + "the edges must be finite numbers");
    // Written as a negated comparison, so two equal edges are refused as well: a bin of zero width
    // could never be filled.
    if (i > 0 && !(s.edges[i] > s.edges[i - 1]))
      throw SettingError(who + "the edges must increase strictly (edge " + std::to_string(i) + ")");
  }
  if (s.select && !(s.select->max > s.select->min))
    throw SettingError(who + "the selection range is empty (select_max must lie above select_min)");
}

Histogram::Histogram(HistogramSpec spec) : spec_(std::move(spec)) {
  check_histogram(spec_);
  sum_.assign(spec_.edges.size() - 1, 0.0);
  sum2_.assign(spec_.edges.size() - 1, 0.0);
}

void Histogram::fill_value(double x, double w) {
  const std::vector<double>& e = spec_.edges;
  if (x < e.front()) {
    underflow_ += w;
    return;
  }
  // A NaN fails this comparison as it failed the one above, so it stops here and never reaches the
  // search, which needs ordered values.
  if (!(x < e.back())) {  // also not a number
    overflow_ += w;
    return;
  }
  // upper_bound finds the first edge strictly above x, so a value on an edge belongs to the bin
  // that starts there: with edges 0, 10, 20 and x = 10 it points at index 2, giving bin 1. The two
  // range checks above keep the result within the bins.
  const auto it = std::upper_bound(e.begin(), e.end(), x);
  const auto i = static_cast<std::size_t>(it - e.begin()) - 1;
  sum_[i] += w;
  // The square is taken per call: weights 3 and -2 entered separately in one bin add 13 here, not
  // 1.
  sum2_[i] += w * w;
}

void Histogram::fill(const Analysed& a, double w) {
  if (spec_.select) {
    const double s = a.value(spec_.select->variable);
    // A NaN in the selection variable fails the test, so that event is dropped altogether and does
    // not count as overflow.
    if (!(s >= spec_.select->min && s < spec_.select->max)) return;
  }
  fill_value(a.value(spec_.variable), w);
}

void Histogram::add(const Histogram& o) {
  // Checked before any sum changes, so a refused merge leaves this histogram as it was. Equality
  // covers the name and selection as well as the edges.
  if (!(o.spec_ == spec_)) throw SettingError("histogram '" + spec_.name + "': merged with a different histogram");
  for (std::size_t i = 0; i < sum_.size(); ++i) {
    sum_[i] += o.sum_[i];
    sum2_[i] += o.sum2_[i];
  }
  underflow_ += o.underflow_;
  overflow_ += o.overflow_;
}

double Histogram::total() const {
  double t = 0.0;
  for (double s : sum_) t += s;
  return t + underflow_ + overflow_;
}

std::vector<Histogram> merge_in_chunk_order(std::span<const std::vector<Histogram>> chunks) {
  if (chunks.empty()) return {};
  // Starts from a copy of chunk 0 and not from zeros, which also supplies the specs that later
  // chunks are compared with. Floating-point addition is not associative, so another order could
  // change the last digits.
  std::vector<Histogram> out = chunks.front();
  for (std::size_t c = 1; c < chunks.size(); ++c) {
    if (chunks[c].size() != out.size()) throw SettingError("histogram merge: chunks hold different histograms");
    for (std::size_t h = 0; h < out.size(); ++h) out[h].add(chunks[c][h]);
  }
  return out;
}

}  // namespace ruxa::vhdiff
