// The point models of the physics layer (kernel/vh/point_model.hpp) under the
// names the program uses.
#pragma once

#include "kernel/vh/point_model.hpp"
#include "kernel/vh/point_result.hpp"
#include "xs/coupling.hpp"
#include "xs/physics.hpp"

namespace ruxa::xs {

using vh::Channel;
using vh::kChannels;
using vh::kGq;
using vh::kLo;
using vh::kMaxComponents;
using vh::kMaxProcesses;
using vh::kMaxScales;
using vh::kNlo;
using vh::kQq;
using vh::NloSlot;
using vh::PointModel;
using vh::PointResult;
using vh::PointSpec;
using vh::ScaleChoice;
using vh::ScalePair;
using vh::slot;

}  // namespace ruxa::xs
