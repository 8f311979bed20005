#include "pdf/cteq6/cteq6.hpp"

#include <cmath>
#include <fstream>
#include <span>
#include <system_error>
#include <utility>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "common/fortran_format.hpp"
#include "pdf/cteq6/message_format.hpp"
#include "pdf/cteq6/readtbl.hpp"

namespace ruxa {

namespace {

using cteq6_format::free_line;

constexpr double xpow = 0.3;                 // x^xpow is the interpolation variable in x
constexpr double onep = 1.0000100135803223;  // 1.00001 in single precision: tolerance above the last x node
constexpr int nqvec = 4;                     // Q nodes interpolated

// Set number ranges and the file-name stems.
constexpr std::int32_t isetmin0 = 1;
constexpr std::int32_t isetmin1 = 100;
constexpr std::int32_t isetmax1 = 140;
constexpr std::int32_t isetmin2 = 200;
constexpr std::int32_t isetmax2 = 240;
constexpr const char* flnm[5] = {"cteq6m", "cteq6d", "cteq6l", "cteq6l", "ctq61."};

constexpr std::size_t tablefile_width = 40;

// The set number written as a three-digit integer (the sets that use it have three digits).
std::string three_digits(std::int32_t iset) {
  std::string nn = number_text(iset);
  if (nn.size() < 3) nn.insert(0, 3 - nn.size(), ' ');
  return nn;
}

}  // namespace

Cteq6::Cteq6(std::ostream& messages, const Pause& pause, std::filesystem::path dir)
    : messages_(&messages), pause_(pause), dir_(std::move(dir)), table_(std::make_unique<Cteq6Table>()) {}

std::optional<std::string> Cteq6::table_file_name(std::int32_t iset) {
  if (iset >= isetmin0 && iset <= 3) return std::string(flnm[iset - 1]) + ".tbl";
  if (iset == 4) return std::string(flnm[3]) + "1.tbl";
  if (iset >= isetmin1 && iset <= isetmax1) return std::string(flnm[0]) + three_digits(iset) + ".tbl";
  if (iset >= isetmin2 && iset <= isetmax2) return std::string(flnm[4]) + three_digits(iset).substr(1, 2) + ".tbl";
  return std::nullopt;
}

void Cteq6::setctq6(std::int32_t iset) {
  if (iset == isetold_) return;

  const std::optional<std::string> name = table_file_name(iset);
  if (!name) {
    throw Cteq6Error(free_line("Invalid Iset number in SetCtq6 :", number_text(iset)));
  }

  const std::filesystem::path path = dir_.empty() ? std::filesystem::path(*name) : dir_ / *name;
  std::ifstream in;
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) in.open(path);
  if (!in.is_open()) {
    std::string tablefile = *name;
    if (tablefile.size() < tablefile_width) tablefile.append(tablefile_width - tablefile.size(), ' ');
    throw Cteq6Error(" Data file " + tablefile + " cannot be opened in SetCtq6!!");
  }

  auto table = std::make_unique<Cteq6Table>();
  readtbl(in, *name, *table);

  std::array<double, cteq6_max_nx + 1> powers{};
  powers[0] = 0.0;
  for (std::int32_t i = 1; i <= table->ctqpar2.nx; ++i) {
    powers[static_cast<std::size_t>(i)] = std::pow(table->ctqpar1.xv[static_cast<std::size_t>(i)], xpow);
  }

  table_ = std::move(table);
  xvpow_ = powers;
  isetold_ = iset;
}

void Cteq6::require_table() const {
  if (isetold_ == no_set) {
    throw PdfError("CTEQ6 densities asked for before a table was loaded: setctq6 must select a set first");
  }
}

double Cteq6::ctq6pdf(std::int32_t iparton, double x, double q) const {
  require_table();
  if (x < 0.0 || x > 1.0) throw Cteq6Error(free_line("X out of range in Ctq6Pdf: ", number_text(x)));
  // At q = Lambda the variable ln ln(q/Lambda) is infinite: no value there either.
  if (q <= table_->qcdtable.qcdlam) {
    throw Cteq6Error(free_line("Q out of range in Ctq6Pdf: ", number_text(q)));
  }
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  if (iparton < -nfmx || iparton > nfmx) {
    if (warn_.exchange(false)) {
      *messages_ << "Warning: Iparton out of range in Ctq6Pdf! \n"
                 << free_line("Iparton, MxFlvN0: ", number_text(iparton),
                              number_text(nfmx))
                 << '\n';
    }
    return 0.0;
  }
  const double value = evaluate(locate(x, q), iparton);
  return value < 0.0 ? 0.0 : value;
}

void Cteq6::ctq6pdf_partons(double x, double q, std::span<double, 11> f) const {
  require_table();
  if (x < 0.0 || x > 1.0) throw Cteq6Error(free_line("X out of range in Ctq6Pdf: ", number_text(x)));
  if (q <= table_->qcdtable.qcdlam) {
    throw Cteq6Error(free_line("Q out of range in Ctq6Pdf: ", number_text(q)));
  }
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  // The brackets and interpolation constants of (x, q) serve every parton;
  // they are found at the first parton the table holds, as ctq6pdf would.
  Cell cell{};
  bool located = false;
  for (std::int32_t i = -5; i <= 5; ++i) {
    double value = 0.0;
    if (i < -nfmx || i > nfmx) {
      value = ctq6pdf(i, x, q);  // 0, with the one-time warning
    } else {
      if (!located) {
        cell = locate(x, q);
        located = true;
      }
      value = evaluate(cell, i);
      if (value < 0.0) value = 0.0;
    }
    f[static_cast<std::size_t>(i + 5)] = value;
  }
}

double Cteq6::partonx6(std::int32_t iparton, double x, double q) const {
  require_table();
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  if (iparton < -nfmx || iparton > nfmx) {
    throw PdfError("partonx6: parton " + number_text(iparton) +
                   " is outside the table, which holds -" + number_text(nfmx) + " to " +
                   number_text(nfmx));
  }
  return evaluate(locate(x, q), iparton);
}

Cteq6::Cell Cteq6::locate(double x, double q) const {
  const Ctqpar1& p1 = table_->ctqpar1;
  const auto& xv = p1.xv;
  const auto& tv = p1.tv;
  const auto& xvpow = xvpow_;
  const std::int32_t nx = table_->ctqpar2.nx;
  const std::int32_t nt = table_->ctqpar2.nt;
  auto at = [](const auto& a, std::int32_t i) { return a[static_cast<std::size_t>(i)]; };

  const double tt = std::log(std::log(q / p1.lamtbl));

  // Highest x node not above x, or -1.
  std::int32_t jlx = -1;
  std::int32_t ju = nx + 1;
  while (ju - jlx > 1) {
    const std::int32_t jm = (ju + jlx) / 2;
    if (x >= at(xv, jm)) jlx = jm;
    else ju = jm;
  }

  // x at or just above the last node (within the tolerance) belongs to the
  // highest bin, whose four nodes end at the last node.
  if (jlx == nx && x < onep) jlx = nx - 1;

  std::int32_t jx = 0;
  if (jlx == -1) {
    throw Cteq6Error("Severe error: x <= 0 in PartonX6! x = " + fortran::format_e12_4(x));
  } else if (jlx == 0) {
    jx = 0;
  } else if (jlx <= nx - 2) {
    jx = jlx - 1;
  } else if (jlx == nx - 1) {
    jx = jlx - 2;
  } else {
    throw Cteq6Error("Severe error: x > 1 in PartonX6! x = " + fortran::format_e12_4(x));
  }

  const double ss = std::pow(x, xpow);

  // Constants of the closed four-node form in x for the interior bins.
  double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, c5 = 0.0, c6 = 0.0;
  double s23 = 0.0, sy2 = 0.0, sy3 = 0.0;
  const bool x_interior = jlx >= 2 && jlx <= nx - 2;
  if (x_interior) {
    const double s1 = at(xvpow, jx);
    const double s2 = at(xvpow, jx + 1);
    const double s3 = at(xvpow, jx + 2);
    const double s4 = at(xvpow, jx + 3);
    const double s12 = s1 - s2;
    const double s13 = s1 - s3;
    s23 = s2 - s3;
    const double s24 = s2 - s4;
    const double s34 = s3 - s4;
    sy2 = ss - s2;
    sy3 = ss - s3;
    c1 = s13 / s23;
    c2 = s12 / s23;
    c3 = s34 / s23;
    c4 = s24 / s23;
    const double s1213 = s12 + s13;
    const double s2434 = s24 + s34;
    const double sdet = s12 * s34 - s1213 * s2434;
    const double tmp = sy2 * sy3 / sdet;
    c5 = (s34 * sy2 - s2434 * sy3) * tmp / s12;
    c6 = (s1213 * sy2 - s12 * sy3) * tmp / s34;
  }

  // Highest Q node not above tt, or -1.
  std::int32_t jlq = -1;
  ju = nt + 1;
  while (ju - jlq > 1) {
    const std::int32_t jm = (ju + jlq) / 2;
    if (tt >= at(tv, jm)) jlq = jm;
    else ju = jm;
  }

  std::int32_t jq = 0;
  if (jlq <= 0) jq = 0;
  else if (jlq <= nt - 2) jq = jlq - 1;
  else jq = nt - 3;

  double t12 = 0.0, t13 = 0.0, t23 = 0.0, t24 = 0.0, t34 = 0.0, ty2 = 0.0, ty3 = 0.0;
  double tmp1 = 0.0, tmp2 = 0.0, tdet = 0.0;
  const bool q_interior = jlq >= 1 && jlq <= nt - 2;
  if (q_interior) {
    const double t1 = at(tv, jq);
    const double t2 = at(tv, jq + 1);
    const double t3 = at(tv, jq + 2);
    const double t4 = at(tv, jq + 3);
    t12 = t1 - t2;
    t13 = t1 - t3;
    t23 = t2 - t3;
    t24 = t2 - t4;
    t34 = t3 - t4;
    ty2 = tt - t2;
    ty3 = tt - t3;
    tmp1 = t12 + t13;
    tmp2 = t24 + t34;
    tdet = t12 * t34 - tmp1 * tmp2;
  }

  return Cell{x, ss, tt, c1, c2, c3, c4, c5, c6, s23, sy2, sy3, t12, t13, t23, t24, t34, ty2, ty3, tmp1, tmp2, tdet, jlx, jx, jlq, jq};
}

double Cteq6::evaluate(const Cell& cell, std::int32_t iparton) const {
  const Ctqpar1& p1 = table_->ctqpar1;
  const auto& xv = p1.xv;
  const auto& tv = p1.tv;
  const auto& xvpow = xvpow_;
  const std::int32_t nx = table_->ctqpar2.nx;
  const std::int32_t nt = table_->ctqpar2.nt;
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  auto at = [](const auto& a, std::int32_t i) { return a[static_cast<std::size_t>(i)]; };
  // fgrid positions count from 1.
  auto fgrid = [&p1](std::int32_t j) { return p1.fgrid[static_cast<std::size_t>(j - 1)]; };

  // Quarks 3 and above share the block of their antiquark.
  const std::int32_t ip = iparton > 2 ? -iparton : iparton;
  const std::int32_t base = ((ip + nfmx) * (nt + 1) + cell.jq - 1) * (nx + 1) + cell.jx + 1;

  const std::span<const double, 4> low_x_nodes(xvpow.data(), 4);
  double dy = 0.0;
  std::array<double, nqvec + 1> fv{};  // fv[1..4]
  for (int k = 1; k <= nqvec; ++k) {
    const std::int32_t j1 = base + k * (nx + 1);
    double value = 0.0;
    if (cell.jx == 0) {
      // Two lowest bins: x^2 f vanishes at x = 0 and is smooth in x^0.3.
      const std::array<double, 4> fij = {0.0, fgrid(j1 + 1) * (at(xv, 1) * at(xv, 1)),
                                         fgrid(j1 + 2) * (at(xv, 2) * at(xv, 2)),
                                         fgrid(j1 + 3) * (at(xv, 3) * at(xv, 3))};
      const double fx = polint(low_x_nodes, fij, cell.ss, dy, pause_);
      value = cell.x > 0.0 ? fx / (cell.x * cell.x) : 0.0;
    } else if (cell.jlx == nx - 1) {
      const std::array<double, 4> fij = {fgrid(j1), fgrid(j1 + 1), fgrid(j1 + 2), fgrid(j1 + 3)};
      value = polint(std::span<const double>(xvpow.data() + (nx - 3), 4), fij, cell.ss, dy, pause_);
    } else {
      const double sf2 = fgrid(j1 + 1);
      const double sf3 = fgrid(j1 + 2);
      const double g1 = sf2 * cell.c1 - sf3 * cell.c2;
      const double g4 = -sf2 * cell.c3 + sf3 * cell.c4;
      value = (cell.c5 * (fgrid(j1) - g1) + cell.c6 * (fgrid(j1 + 3) - g4) + sf2 * cell.sy3 - sf3 * cell.sy2) / cell.s23;
    }
    fv[static_cast<std::size_t>(k)] = value;
  }

  const std::span<const double> fv4(fv.data() + 1, 4);
  if (cell.jlq <= 0) return polint(std::span<const double>(tv.data(), 4), fv4, cell.tt, dy, pause_);
  if (cell.jlq >= nt - 1) return polint(std::span<const double>(tv.data() + (nt - 3), 4), fv4, cell.tt, dy, pause_);
  const double tf2 = fv[2];
  const double tf3 = fv[3];
  const double g1 = (tf2 * cell.t13 - tf3 * cell.t12) / cell.t23;
  const double g4 = (-tf2 * cell.t34 + tf3 * cell.t24) / cell.t23;
  const double h00 =
      (cell.t34 * cell.ty2 - cell.tmp2 * cell.ty3) * (fv[1] - g1) / cell.t12 + (cell.tmp1 * cell.ty2 - cell.t12 * cell.ty3) * (fv[4] - g4) / cell.t34;
  return (h00 * cell.ty2 * cell.ty3 / cell.tdet + tf2 * cell.ty3 - tf3 * cell.ty2) / cell.t23;
}


}  // namespace ruxa
