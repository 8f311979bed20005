// The LHAPDF 6 library behind the four operations (built only where CMake
// finds the library: RUXA_HAVE_LHAPDF).
#pragma once

#include <memory>

#include "pdf/lhapdf/lhapdf.hpp"

namespace ruxa {

std::unique_ptr<Lhapdf> make_lhapdf_library();

}  // namespace ruxa
