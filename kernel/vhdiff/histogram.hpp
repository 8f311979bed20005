// Histograms of the fiducial analysis: bin-integrated cross sections in pb.
// A histogram has a name, the observable it bins, increasing edges (the
// last may be large, standing for infinity) and optionally a selection: a
// range [select_min, select_max) of a second observable outside which an
// event is not entered (the STXS jet split of one pT(V) range, say).
//
// An event's weight (its contribution to the cross section in pb) goes to
// the bin edges[i] <= x < edges[i+1]; below the first edge to `underflow`,
// at or above the last edge (or not a number) to `overflow`, so that no
// weight is lost: the bins, underflow and overflow add up to the total of
// the selected events. The sums are formed in the order the events are
// filled: the caller fills them in drawing order, so that the digits do not
// depend on how many threads evaluated the events; per-chunk histograms are
// merged in chunk order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kernel/vhdiff/fiducial.hpp"

namespace ruxa::vhdiff {

struct HistogramSelection {
  Observable variable = Observable::ptv;
  double min = 0.0;  // inclusive
  double max = 0.0;  // exclusive
  bool operator==(const HistogramSelection&) const = default;
};

struct HistogramSpec {
  std::string name;
  Observable variable = Observable::ptv;
  std::vector<double> edges;  // strictly increasing, at least two
  std::optional<HistogramSelection> select;
  bool operator==(const HistogramSpec&) const = default;
};

// Throws SettingError naming the histogram when the edges are fewer than
// two, not finite or not strictly increasing, or the selection is empty.
void check_histogram(const HistogramSpec& spec);

class Histogram {
 public:
  explicit Histogram(HistogramSpec spec);  // checks the spec

  const HistogramSpec& spec() const { return spec_; }
  // Enters the weight w of an event whose observables are `a` (the caller
  // enters only events that pass the cuts). Allocates nothing.
  void fill(const Analysed& a, double w);
  // Enters the weight at the value x of the binned observable, selection
  // aside.
  void fill_value(double x, double w);
  // Adds `other` (same spec) bin by bin: this + other, in that order.
  void add(const Histogram& other);

  std::span<const double> bins() const { return sum_; }
  std::span<const double> bins_w2() const { return sum2_; }
  double underflow() const { return underflow_; }
  double overflow() const { return overflow_; }
  // Bins, underflow and overflow, added in that order.
  double total() const;

 private:
  HistogramSpec spec_;
  std::vector<double> sum_;
  std::vector<double> sum2_;
  double underflow_ = 0.0;
  double overflow_ = 0.0;
};

// The histograms of chunks 0, 1, ... (each holding the same specs in the
// same order) added in chunk order: chunk 0, then + chunk 1, and so on.
// Throws SettingError for chunks whose specs differ.
std::vector<Histogram> merge_in_chunk_order(std::span<const std::vector<Histogram>> chunks);

}  // namespace ruxa::vhdiff
