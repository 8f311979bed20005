/*
 * Opens the density set of a run and pairs it with a strong coupling: the set's own alpha_s when
 * it carries one, otherwise a running coupling built from the table's lambda. Both are settled in
 * the constructor.
 */
#include "xs/pdf_source.hpp"

#include <algorithm>
#include <iostream>

#include "pdf/cteq6/polint.hpp"

namespace ruxa::xs {

namespace {

const Pause& table_pause() {
  static const Pause pause(std::cin, std::cerr);
  return pause;
}

}  // namespace

PdfSource::~PdfSource() = default;

// folders_ has to stay declared before set_, since members are built in declaration order and set_
// reads it.
PdfSource::PdfSource(const std::string& spec, const std::string& pdf_path, double mz)
    : folders_(search_folders(pdf_path)), set_(spec, folders_, std::cerr, table_pause()) {
  const DensitySetInfo& d = set_.info();
  static_cast<DensitySetInfo&>(info_) = d;
  if (const auto& sa = set_.set_alphas()) {
    info_.alphas_type = sa->kind_name();
    info_.alphas_loops = sa->loops();
    info_.alphas_mz = sa->alphas_q(mz);
    coupling_ = std::make_unique<SetCoupling>(*sa);
  } else {
    const TableLambda& t = *set_.table_lambda();
    auto rc = std::make_unique<RunningCoupling>(t.lambda, t.flavours, t.order, t.mc, t.mb, t.mt);
    info_.alphas_type = "lambda";
    info_.alphas_loops = t.order;
    info_.alphas_mz = rc->alphas(91.1876);
    coupling_ = std::move(rc);
  }
}

DensityLimits PdfSource::limits() const {
  DensityLimits l;
  // front() and back() are the extremes only while the knots are in ascending order; an empty list
  // gives 0.
  l.x_min = info_.knots.x.empty() ? 0.0 : info_.knots.x.front();
  l.q_min = info_.knots.q.empty() ? 0.0 : info_.knots.q.front();
  l.q_max = info_.knots.q.empty() ? 0.0 : info_.knots.q.back();
  return l;
}

}  // namespace ruxa::xs
