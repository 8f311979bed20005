// The four LHAPDF operations the program uses. Two implementations exist,
// chosen at build time: the LHAPDF 6 library where it is found, otherwise the
// program's own reader of LHAPDF 6 set files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/density_limits.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa {

class Lhapdf {
 public:
  virtual ~Lhapdf() = default;
  // Data folder of the sets; an empty path means the usual LHAPDF search path.
  virtual void setpdfpath(std::string_view path) = 0;
  virtual void initpdfsetbyname(std::string_view name) = 0;
  virtual void initpdf(int member) = 0;
  // x*f(x, Q) in the layout of PartonArray for the initialised set and member.
  // The checks every source shares are made here, in this order, before the
  // source is asked (xfxq): a member has been read, 0 < x <= 1 (a NaN is
  // refused), Q*Q finite; each failure is a PdfError naming the member file.
  // What lies beyond the grid is the source's own rule (its extrapolator).
  void evolvepdf(double x, double q, PartonArray& f) const;
  // Which source computes the densities: kLibraryBackend, kReaderBackend, or
  // "other" for a source of the caller's own (a test double, for instance).
  virtual std::string_view backend() const { return "other"; }
  // The grid of the initialised member; nothing when the source cannot tell
  // (before initpdf, or a source of the caller's own).
  virtual std::optional<DensityLimits> limits() const { return std::nullopt; }

 private:
  // The member file read by initpdf, for messages; null before. A source of
  // the caller's own that has no file says so.
  virtual const std::string* member_file() const;
  // x*f(x, Q) at a point evolvepdf has checked.
  virtual void xfxq(double x, double q, PartonArray& f) const = 0;
};

inline constexpr std::string_view kLibraryBackend = "LHAPDF library";
inline constexpr std::string_view kReaderBackend = "own reader";

// The source the build chose (RUXA_LHAPDF_BACKEND names it): the LHAPDF
// library where it was found, otherwise the own reader.
std::unique_ptr<Lhapdf> make_lhapdf();

}  // namespace ruxa
