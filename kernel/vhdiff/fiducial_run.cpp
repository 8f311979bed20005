#include "kernel/vhdiff/fiducial_run.hpp"

#include "common/error.hpp"

namespace ruxa::vhdiff {

FiducialResult run_fiducial(const FiducialRequest&, const DensityAccess&, FunctionRef<double(double)>) {
  throw SettingError("fiducial runs: the event integrands are not built yet");
}

}  // namespace ruxa::vhdiff
