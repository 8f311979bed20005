// libFuzzer target: the input card reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "run/card.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(ruxa::fuzz::as_text(data, size));
  ruxa::fuzz::expect_own_errors([&] {
    std::istringstream in(text);
    std::ostringstream warnings;
    const ruxa::Card card = ruxa::read_card(in, "ruxa.in", warnings);
    // The fields read are plain values; touch the texts so that their
    // construction is checked too.
    if (card.pdfpath.size() != 100 || card.pdfname.size() != 100) __builtin_trap();
  });
  // The single-field readers also take any line (the card reader cuts at line ends).
  ruxa::fuzz::expect_own_errors([&] { (void)ruxa::read_integer_field(text, "fuzz"); });
  ruxa::fuzz::expect_own_errors([&] {
    bool no_point = false;
    (void)ruxa::read_real_field(text, "fuzz", &no_point);
  });
  (void)ruxa::read_text_field(text);
  return 0;
}
