#include "pdf/lhapdf/lhapdf.hpp"

#ifdef RUXA_HAVE_LHAPDF
#include "pdf/lhapdf/lhapdf_library.hpp"
#else
#include "pdf/lhapdf/lhapdf_reader.hpp"
#endif

namespace ruxa {

// The LHAPDF library where the build found it, otherwise the own set reader.
std::unique_ptr<Lhapdf> make_lhapdf() {
#ifdef RUXA_HAVE_LHAPDF
  return make_lhapdf_library();
#else
  return make_lhapdf_reader();
#endif
}

}  // namespace ruxa
