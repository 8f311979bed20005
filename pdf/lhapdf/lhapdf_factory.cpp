/*
 * Supplies what the density sources share: the argument checks made before a point reaches a
 * source, and the build-time choice of which source is made. evolvepdf asks the virtual
 * member_file whether a member is ready, tests x and then Q, and hands the point to the virtual
 * xfxq.
 */
#include "pdf/lhapdf/lhapdf.hpp"

#ifdef RUXA_HAVE_LHAPDF
#include "pdf/lhapdf/lhapdf_library.hpp"
#else
#include "pdf/lhapdf/lhapdf_reader.hpp"
#endif

#include <limits>

#include "common/error.hpp"
#include "common/number_text.hpp"

namespace ruxa {

// Not null, so a source that doesn't override this passes evolvepdf's check for a read member.
const std::string* Lhapdf::member_file() const {
  static const std::string own = "(a density source of its own)";
  return &own;
}

void Lhapdf::evolvepdf(double x, double q, PartonArray& f) const {
  const std::string* file = member_file();
  if (file == nullptr) throw PdfError("LHAPDF evolvepdf called before initpdf read a member");
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(x > 0.0 && x <= 1.0)) {
    throw PdfError("LHAPDF member file " + *file + ": momentum fraction x = " + number_text(x) +
                   " lies outside (0, 1]");
  }
  // The square is tested, not Q itself: Q = 1e200 is finite but its square overflows to infinity
  // and is refused.
  if (!(q * q < std::numeric_limits<double>::infinity())) {
    throw PdfError("LHAPDF member file " + *file + ": scale Q = " + number_text(q) + " is not a finite number");
  }
  xfxq(x, q, f);
}

// The LHAPDF library where the build found it, otherwise the own set reader.
std::unique_ptr<Lhapdf> make_lhapdf() {
#ifdef RUXA_HAVE_LHAPDF
  return make_lhapdf_library();
#else
  return make_lhapdf_reader();
#endif
}

}  // namespace ruxa
