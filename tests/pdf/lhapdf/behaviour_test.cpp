// The reader on small sets written by the tests: the settings cascade and the
// positivity rule, the nearest extrapolator, subgrid boundaries, the linear
// fallback of two-knot subgrids (paths the reference files do not reach), the
// parton-id mapping and the data search path.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "tests/pdf/lhapdf/small_set.hpp"

namespace ruxa {
namespace {

using test::ScratchDir;
using test::SmallMember;

constexpr int kGluon = 6, kDown = 7, kUp = 8, kStrange = 9, kAntiDown = 5;

PartonArray at(const LhapdfReader& pdf, double x, double q) {
  PartonArray f{};
  pdf.evolvepdf(x, q, f);
  return f;
}

LhapdfReader open_set(const ScratchDir& dir, const std::string& name = "tiny", int member = 0) {
  LhapdfReader pdf;
  pdf.setpdfpath(dir.path().string());
  pdf.initpdfsetbyname(name);
  pdf.initpdf(member);
  return pdf;
}

// Sets LHAPDF_DATA_PATH for one test and restores it afterwards.
class DataPathEnv {
 public:
  explicit DataPathEnv(const char* value) {
    if (const char* old = std::getenv("LHAPDF_DATA_PATH")) old_ = old;
    if (value != nullptr) {
      ::setenv("LHAPDF_DATA_PATH", value, 1);
    } else {
      ::unsetenv("LHAPDF_DATA_PATH");
    }
  }
  ~DataPathEnv() {
    if (old_) {
      ::setenv("LHAPDF_DATA_PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("LHAPDF_DATA_PATH");
    }
  }
  DataPathEnv(const DataPathEnv&) = delete;
  DataPathEnv& operator=(const DataPathEnv&) = delete;

 private:
  std::optional<std::string> old_;
};

// ForcePositive from lhapdf.conf, the .info and the member header (later wins),
// applied to a negative down density, a tiny positive up density and the
// gluon; the strange quark, absent from the set, stays 0 under every rule.
TEST(LhapdfReader, ForcePositiveCascadesAndClips) {
  struct Row {
    const char* conf;
    const char* info;
    const char* header;
    int rule;
  };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, 0}, {"1", nullptr, nullptr, 1}, {"1", "0", nullptr, 0},
      {nullptr, "2", nullptr, 2},     {nullptr, "1", "2", 2},     {"2", "1", "0", 0},
  };
  auto member = [](const char* header) {
    SmallMember m;
    if (header) m.header += std::string("ForcePositive: ") + header + "\n";
    m.f = [](int id, double, double, std::size_t) { return id == 1 ? -1e-3 : id == 2 ? 1e-12 : 0.5; };
    return m.text();
  };
  ScratchDir plain_dir;
  test::write_set(plain_dir, "tiny", test::small_info(), {member(nullptr)});
  const LhapdfReader plain = open_set(plain_dir);  // no rule anywhere: the values as interpolated
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.rule) + " from conf/info/header " + (r.conf ? r.conf : "-") + "/" +
                 (r.info ? r.info : "-") + "/" + (r.header ? r.header : "-"));
    ScratchDir dir;
    if (r.conf) dir.write("lhapdf.conf", std::string("Verbosity: 1\nForcePositive: ") + r.conf + "\n");
    test::write_set(dir, "tiny", test::small_info(r.info ? std::string("ForcePositive: ") + r.info + "\n" : ""),
                    {member(r.header)});
    const LhapdfReader pdf = open_set(dir);
    for (double q : {3.0, 0.5, 30.0}) {  // inside, below and above the grid
      SCOPED_TRACE(q);
      const PartonArray raw = at(plain, 0.2, q);
      const PartonArray f = at(pdf, 0.2, q);
      EXPECT_LT(raw[kDown], 0.0);
      EXPECT_GT(raw[kUp], 0.0);
      EXPECT_LT(raw[kUp], 1e-10);
      for (int slot : {kDown, kUp, kGluon}) {
        const double v = raw[static_cast<std::size_t>(slot)];
        const double want = r.rule == 1 ? (v < 0.0 ? 0.0 : v) : r.rule == 2 ? (v < 1e-10 ? 1e-10 : v) : v;
        EXPECT_EQ(f[static_cast<std::size_t>(slot)], want) << "slot " << slot;
      }
      EXPECT_EQ(f[kStrange], 0.0);
      EXPECT_EQ(f[0], 0.0);
      EXPECT_EQ(f[12], 0.0);
    }
  }
  EXPECT_NEAR(at(plain, 0.2, 3.0)[kDown], -1e-3, 1e-15);
}

TEST(LhapdfReader, NearestExtrapolatorClampsToTheGrid) {
  ScratchDir dir;
  test::write_set(dir, "tiny", test::small_info("Extrapolator: nearest\n"), {SmallMember().text()});
  const LhapdfReader pdf = open_set(dir);
  EXPECT_EQ(at(pdf, 1e-5, 3.0), at(pdf, 1e-3, 3.0));
  EXPECT_EQ(at(pdf, 0.2, 0.3), at(pdf, 0.2, 1.0));
  EXPECT_EQ(at(pdf, 0.2, 50.0), at(pdf, 0.2, 10.0));
  EXPECT_EQ(at(pdf, 1e-6, 1e3), at(pdf, 1e-3, 10.0));
}

// Neighbouring blocks repeat their boundary Q; at that Q the upper block
// holds, just below it the lower one (here the blocks differ by 1, like a
// density that jumps at a flavour threshold).
TEST(LhapdfReader, SubgridBoundaryBelongsToTheUpperBlock) {
  ScratchDir dir;
  SmallMember m;
  m.blocks = {{1.0, 2.0, 3.0, 5.0}, {5.0, 7.0, 10.0, 20.0}};
  m.f = [](int, double x, double q, std::size_t block) { return std::log(q) * (1.0 - x) + (block == 1 ? 1.0 : 0.0); };
  test::write_set(dir, "tiny", test::small_info(), {m.text()});
  const LhapdfReader pdf = open_set(dir);
  const double x = 0.1;  // a knot
  EXPECT_DOUBLE_EQ(at(pdf, x, 5.0)[kGluon], std::log(5.0) * 0.9 + 1.0);
  EXPECT_NEAR(at(pdf, x, 5.0 * (1 - 1e-9))[kGluon], std::log(5.0) * 0.9, 1e-6);
  EXPECT_NEAR(at(pdf, x, 5.0 * (1 + 1e-9))[kGluon], std::log(5.0) * 0.9 + 1.0, 1e-6);
}

// A subgrid of two Q knots has no neighbours for the Q slopes: the value is
// linear in ln x between the x knots (and in ln Q^2), so at the midpoint in
// ln x it is the mean of the knot values even where f is curved in ln x.
TEST(LhapdfReader, TwoKnotSubgridIsLinearInLogX) {
  ScratchDir dir;
  SmallMember m;
  m.blocks = {{2.0, 4.0}};
  m.f = [](int, double x, double q, std::size_t) { return std::pow(std::log(x), 2) * std::log(q); };
  test::write_set(dir, "tiny", test::small_info(), {m.text()});
  const LhapdfReader pdf = open_set(dir);
  const double lo = std::pow(std::log(0.01), 2);
  const double hi = std::pow(std::log(0.1), 2);
  const double xmid = std::sqrt(0.01 * 0.1);
  const double lq = 0.5 * (std::log(2.0) + std::log(4.0));  // the midpoint in ln Q^2 is Q = sqrt(8)
  EXPECT_NEAR(at(pdf, xmid, std::sqrt(8.0))[kGluon], 0.5 * (lo + hi) * lq, 1e-12);
  EXPECT_NEAR(at(pdf, xmid, 2.0)[kGluon], 0.5 * (lo + hi) * std::log(2.0), 1e-12);
}

// Ids -6..6 fill their own slots, 21 and 0 the gluon; other ids (a photon, 22)
// are read and dropped, and partons the set lacks are 0.
TEST(LhapdfReader, PartonIdsMapToTheArraySlots) {
  ScratchDir dir;
  SmallMember m;
  m.ids = {22, -1, 0, 3};
  m.f = [](int id, double, double, std::size_t) { return 10.0 + id; };
  test::write_set(dir, "tiny", test::small_info(), {m.text()});
  const PartonArray f = at(open_set(dir), 0.1, 2.0);
  for (int slot = 0; slot < 13; ++slot) {
    const double want = slot == kAntiDown ? 9.0 : slot == kGluon ? 10.0 : slot == kStrange ? 13.0 : 0.0;
    EXPECT_NEAR(f[static_cast<std::size_t>(slot)], want, 1e-13) << "slot " << slot;
  }
}

TEST(LhapdfReader, MemberHeaderSettingsOverrideTheSet) {
  ScratchDir dir;
  SmallMember central;
  SmallMember replica;
  replica.header += "Extrapolator: error\n";
  test::write_set(dir, "tiny", test::small_info("", 2), {central.text(), replica.text()});
  LhapdfReader pdf = open_set(dir, "tiny", 0);
  EXPECT_NO_THROW(at(pdf, 1e-4, 3.0));
  pdf.initpdf(1);
  EXPECT_EQ(pdf.settings().text_or("Extrapolator", ""), "error");
  EXPECT_THROW(at(pdf, 1e-4, 3.0), PdfError);
}

// The given folder comes first, then the LHAPDF_DATA_PATH folders in order;
// a blank path searches only the latter. lhapdf.conf comes from the first
// folder that has one.
TEST(LhapdfReader, SearchPathOrder) {
  ScratchDir a;
  ScratchDir b;
  ScratchDir c;
  SmallMember ma;
  ma.f = [](int, double, double, std::size_t) { return 1.0; };
  SmallMember mb;
  mb.f = [](int, double, double, std::size_t) { return -2.0; };
  test::write_set(a, "tiny", test::small_info(), {ma.text()});
  test::write_set(b, "tiny", test::small_info(), {mb.text()});
  c.write("lhapdf.conf", "ForcePositive: 1\n");
  {
    const std::string env = c.path().string() + "::" + b.path().string();
    DataPathEnv set_env(env.c_str());
    LhapdfReader blank;
    blank.setpdfpath("");
    blank.initpdfsetbyname("tiny");
    blank.initpdf(0);
    EXPECT_EQ(blank.set_folder(), b.path() / "tiny");
    EXPECT_EQ(at(blank, 0.1, 2.0)[kGluon], 0.0);  // -2 clipped by c's lhapdf.conf

    const LhapdfReader given = open_set(a);
    EXPECT_EQ(given.set_folder(), a.path() / "tiny");
    EXPECT_NEAR(at(given, 0.1, 2.0)[kGluon], 1.0, 1e-15);
  }
  {
    DataPathEnv unset(nullptr);
    LhapdfReader none;
    none.setpdfpath("");
    try {
      none.initpdfsetbyname("tiny");
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_NE(std::string(e.what()).find("neither LHAPDF_DATA_PATH nor LHAPATH is set"), std::string::npos) << e.what();
    }
  }
}

// The card fields are 100 columns padded with blanks.
TEST(LhapdfReader, TrailingBlanksOfCardTextsAreDropped) {
  ScratchDir dir;
  test::write_set(dir, "tiny", test::small_info(), {SmallMember().text()});
  std::string path = dir.path().string();
  path.resize(100, ' ');
  std::string name = "tiny";
  name.resize(100, ' ');
  LhapdfReader pdf;
  pdf.setpdfpath(path);
  pdf.initpdfsetbyname(name);
  pdf.initpdf(0);
  EXPECT_EQ(pdf.set_folder(), dir.path() / "tiny");
}

}  // namespace
}  // namespace ruxa
