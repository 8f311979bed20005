// Numerical and physical constants used by more than one layer.
#pragma once

namespace ruxa {

inline constexpr double kPi = 3.141592653589793;

// GeV, running (MS-bar) strange-quark mass at 1 GeV: the anchor of the
// running strange mass of the MSSM Yukawa couplings.
inline constexpr double kStrangeMass = 0.19;

// pb GeV^2: conversion of a cross section in GeV^-2 into picobarn.
inline constexpr double kGev2Pb = 389379660.0;

}  // namespace ruxa
