// libFuzzer target: the settings files of LHAPDF sets (NAME.info, lhapdf.conf
// and member headers share one reader). The bytes are parsed directly, their
// values looked up as the set reader does, every bracket value split as a
// list; then the bytes go through the set reader as NAME.info of a set whose
// one member is a small valid grid.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "pdf/lhapdf/info.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"

namespace {

const char* const member_text =
    "PdfType: central\nFormat: lhagrid1\n---\n"
    "1e-3 1e-2 0.1 0.5 1\n"
    "1 2 5 10\n"
    "21 1 2\n"
    "1 1 1\n2 2 2\n3 3 3\n4 4 4\n"
    "1 1 1\n2 2 2\n3 3 3\n4 4 4\n"
    "1 1 1\n2 2 2\n3 3 3\n4 4 4\n"
    "1 1 1\n2 2 2\n3 3 3\n4 4 4\n"
    "0 0 0\n0 0 0\n0 0 0\n0 0 0\n"
    "---\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = ruxa::fuzz::as_text(data, size);

  ruxa::fuzz::expect_own_errors([&] {
    const ruxa::lhagrid::Settings s = ruxa::lhagrid::parse_settings(text, "fuzz.info", 1);
    ruxa::lhagrid::Settings cascade;
    cascade.set("Extrapolator", "continuation", "built-in default");
    cascade.merge(s);
    for (const char* key : {"NumMembers", "ForcePositive", "Flavors", "Format", "Extrapolator", "Interpolator"}) {
      (void)cascade.text_or(key, "");
      (void)cascade.origin(key);
      ruxa::fuzz::expect_own_errors([&] { (void)cascade.integer_or(key, 0); });
      if (const std::string* v = cascade.find(key)) {
        ruxa::fuzz::expect_own_errors([&] { (void)ruxa::lhagrid::list_items(*v, key); });
      }
    }
  });
  // The list splitter and the number readers on the raw bytes.
  ruxa::fuzz::expect_own_errors([&] { (void)ruxa::lhagrid::list_items(text, "fuzz"); });
  long long i = 0;
  double d = 0.0;
  (void)ruxa::lhagrid::parse_integer(text, i);
  (void)ruxa::lhagrid::parse_real(text, d);

  const auto& root = ruxa::fuzz::ProcessDir::path();
  const std::filesystem::path set = root / "infoset";
  std::filesystem::create_directories(set);
  ruxa::fuzz::write_file(set / "infoset.info", text);
  ruxa::fuzz::write_file(set / "infoset_0000.dat", member_text);
  ruxa::fuzz::expect_own_errors([&] {
    ruxa::LhapdfReader reader;
    reader.setpdfpath(root.string());
    reader.initpdfsetbyname("infoset");
    reader.initpdf(0);
    ruxa::PartonArray f{};
    reader.evolvepdf(0.05, 3.0, f);
    reader.evolvepdf(1e-5, 100.0, f);  // outside: the settings' extrapolator decides
  });
  return 0;
}
