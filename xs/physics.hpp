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

}  // namespace ruxa::xs
