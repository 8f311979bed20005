// The NNLO point model of the physics layer (kernel/vh/nnlo_model.hpp) under
// the name the program uses.
#pragma once

#include "kernel/vh/nnlo_model.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

using vh::NnloPointModel;

}  // namespace ruxa::xs
