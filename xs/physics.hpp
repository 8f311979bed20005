// The Higgs-strahlung physics of ruxa-xs's point models, under the names the
// integrators of xs/ use: the definitions live in the physics layer kernel/vh/
// (process.hpp: processes, CKM, Born; weights.hpp: luminosity weights;
// coefficients.hpp: the coefficient functions; scales.hpp; terms.hpp).
#pragma once

#include "common/constants.hpp"
#include "kernel/vh/coefficients.hpp"
#include "kernel/vh/process.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vh/terms.hpp"
#include "kernel/vh/weights.hpp"

namespace ruxa::xs {

using vh::boson_mass;
using vh::born;
using vh::Ckm;
using vh::conjugate;
using vh::kallen;
using vh::NnloWeights;
using vh::nnlo_weights;
using vh::Process;
using vh::process_name;
using vh::Weights;
using vh::weights;

// The O(alpha_s) coefficient functions (vh::nlo) under their former names,
// for the knot-panel integrator.
using vh::nlo::kCf;
using vh::nlo::LogSplit;
inline double qq_soft_virtual(double lf1) { return vh::nlo::qq_soft(lf1).delta; }
inline double qq_plus0(double lf) { return vh::nlo::qq_soft(lf).plus[0]; }
inline double qq_plus1() { return vh::nlo::qq_soft(0.0).plus[1]; }
inline double qq_hard(double z, double omz, double lf) { return vh::nlo::qq_regular(z, omz, lf); }
inline double gq_kernel(double z, double omz, double lf) { return vh::nlo::gq_regular(z, omz, lf); }
inline LogSplit qq_hard_split(double z, double lf) { return vh::nlo::qq_regular_split(z, lf); }
inline LogSplit gq_kernel_split(double z, double omz, double lf) { return vh::nlo::gq_regular_split(z, omz, lf); }

}  // namespace ruxa::xs
