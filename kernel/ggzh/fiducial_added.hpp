// The loop-induced g g -> Z H as the added process of a fiducial run
// (vhdiff::AddedProcess): the points of FiducialPoints, their event and
// per-pair weights at unit branching ratios, which the run multiplies by
// the branching ratios of its cuts and adds to its highest order.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/function_ref.hpp"
#include "kernel/ggzh/fiducial_point.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::ggzh {

class GgzhAddedProcess final : public vhdiff::AddedProcess {
 public:
  // The process of a ZH request (its collider energy, scale choice, scale
  // pairs, Z decay and b mass) with top and bottom masses mt, mb (GeV) in
  // the loops. `pdf` and `alphas` must outlive the object. Throws
  // SettingError for a request that is not ZH, and ruxa::Error for what
  // FiducialPoints refuses.
  GgzhAddedProcess(const vhdiff::FiducialRequest& request, double mt, double mb, const DensityAccess& pdf,
                   FunctionRef<double(double)> alphas);

  int dimensions() const override { return FiducialPoints::kAxes; }
  bool point(std::span<const double> u, vhdiff::FiducialEvent& event, std::span<double> weights) const override;
  std::array<int, 2> incoming() const override { return {21, 21}; }

 private:
  FiducialPoints points_;
};

}  // namespace ruxa::ggzh
