// Both density sources side by side: the one make_lhapdf() picks (the LHAPDF
// library in a build that found it) and the own reader. The same user mistake
// must give the same PdfError message from both, the build must use the
// source its configuration chose, and old LHAPDF 5 set names must work.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "tests/pdf/lhapdf/small_set.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::SmallMember;

// Sets (or removes, for null) an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LhapdfSources, TheBuildUsesTheSourceItsConfigurationChose) {
  const auto pdf = make_lhapdf();
  EXPECT_EQ(pdf->backend(), RUXA_LHAPDF_BACKEND);
#ifdef RUXA_HAVE_LHAPDF
  EXPECT_EQ(pdf->backend(), kLibraryBackend);
#else
  EXPECT_EQ(pdf->backend(), kReaderBackend);
#endif
  EXPECT_EQ(make_lhapdf_reader()->backend(), kReaderBackend);
}

// What a source says when it is driven through the four operations; empty when nothing fails.
std::string message_of(Lhapdf& pdf, const std::string& path, const std::string& set, int member, double x, double q) {
  try {
    pdf.setpdfpath(path);
    pdf.initpdfsetbyname(set);
    pdf.initpdf(member);
    PartonArray f{};
    pdf.evolvepdf(x, q, f);
  } catch (const PdfError& e) {
    return e.what();
  }
  return {};
}

struct Fault {
  const char* what;
  std::function<void(const ScratchDir&)> prepare;  // writes the set "tiny" (or not) into the folder
  std::string set = "tiny";
  int member = 0;
  double x = 0.1;
  double q = 3.0;
  std::vector<std::string> expect;  // "@" stands for the scratch folder
};

// The library builds a strong coupling for every member it loads, so the
// small sets carry a table of it (the own reader does not read it).
const char* const kAlphas = "AlphaS_Type: ipol\nAlphaS_Qs: [1, 10]\nAlphaS_Vals: [0.3, 0.2]\n";

std::string info(const std::string& extra = "", int members = 1) { return test::small_info(extra + kAlphas, members); }

void good_set(const ScratchDir& d, const std::string& extra_info = "", const std::string& header_extra = "") {
  SmallMember m;
  m.header += header_extra;
  test::write_set(d, "tiny", info(extra_info, 2), {m.text()});
}

std::vector<Fault> faults() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Fault> c;
  c.push_back({.what = "unknown set in the PDFPATH folder",
               .prepare = [](const ScratchDir& d) { good_set(d); },
               .set = "NoSuchSet",
               .expect = {"LHAPDF set 'NoSuchSet' not found in the PDFPATH folder @ (sets found there: tiny)"}});
  c.push_back({.what = "member file missing",
               .prepare = [](const ScratchDir& d) { good_set(d); },
               .member = 1,
               .expect = {"LHAPDF member file @/tiny/tiny_0001.dat is missing"}});
  c.push_back({.what = "member above NumMembers",
               .prepare = [](const ScratchDir& d) { good_set(d); },
               .member = 2,
               .expect = {"member 2 out of range 0 ... 1 (NumMembers 2 in @/tiny/tiny.info line 3)"}});
  c.push_back({.what = "member file is a folder",
               .prepare = [](const ScratchDir& d) { good_set(d); fs::create_directories(d.path() / "tiny/tiny_0001.dat"); },
               .member = 1,
               .expect = {"LHAPDF member file @/tiny/tiny_0001.dat is a folder, not a regular file"}});
  c.push_back({.what = "member file is a FIFO",
               .prepare = [](const ScratchDir& d) { good_set(d); ::mkfifo((d.path() / "tiny/tiny_0001.dat").c_str(), 0600); },
               .member = 1,
               .expect = {"LHAPDF member file @/tiny/tiny_0001.dat is a FIFO, not a regular file"}});
  c.push_back({.what = "info file is a FIFO",
               .prepare = [](const ScratchDir& d) { fs::create_directories(d.path() / "tiny"); ::mkfifo((d.path() / "tiny/tiny.info").c_str(), 0600); },
               .expect = {"LHAPDF info file @/tiny/tiny.info is a FIFO, not a regular file"}});
  c.push_back({.what = "info file is a loop of symbolic links",
               .prepare = [](const ScratchDir& d) { fs::create_directories(d.path() / "tiny"); fs::create_symlink("tiny.info", d.path() / "tiny/tiny.info"); },
               .expect = {"LHAPDF info file @/tiny/tiny.info is a loop of symbolic links, not a regular file"}});
  c.push_back({.what = "broken .info",
               .prepare = [](const ScratchDir& d) { good_set(d, "Flavors: [1, 2\n"); },
               .expect = {"LHAPDF settings file @/tiny/tiny.info line "}});
  c.push_back({.what = "ForcePositive out of range in the .info",
               .prepare = [](const ScratchDir& d) { good_set(d, "ForcePositive: 3\n"); },
               .expect = {"LHAPDF settings file @/tiny/tiny.info line 5: ForcePositive 3 is not 0, 1 or 2"}});
  c.push_back({.what = "ForcePositive out of range in the member header",
               .prepare = [](const ScratchDir& d) { good_set(d, "", "ForcePositive: -1\n"); },
               .expect = {"LHAPDF settings file @/tiny/tiny_0000.dat line 3: ForcePositive -1 is not 0, 1 or 2"}});
  for (double x : {0.0, 1.5, nan}) {
    c.push_back({.what = "x outside (0, 1]",
                 .prepare = [](const ScratchDir& d) { good_set(d); },
                 .x = x,
                 .expect = {"LHAPDF member file @/tiny/tiny_0000.dat: momentum fraction x = " + test::num(x) +
                            " lies outside (0, 1]"}});
  }
  c.push_back({.what = "Q not a number",
               .prepare = [](const ScratchDir& d) { good_set(d); },
               .q = nan,
               .expect = {"LHAPDF member file @/tiny/tiny_0000.dat: scale Q = nan is not a finite number"}});
  for (const char* fp : {"0", "1", "2"}) {
    for (auto [x, q] : {std::pair{1e-4, 3.0}, {0.1, 0.5}, {0.1, 20.0}}) {
      c.push_back({.what = "Extrapolator: error outside the grid",
                   .prepare = [fp](const ScratchDir& d) {
                     good_set(d, std::string("Extrapolator: error\nForcePositive: ") + fp + "\n");
                   },
                   .x = x,
                   .q = q,
                   .expect = {"LHAPDF member file @/tiny/tiny_0000.dat: the point x = " + test::num(x) + ", Q = " +
                              test::num(q) + " lies outside the grid x = 0.001 ... 1, Q = 1 ... 10 (the set's "
                              "extrapolator is 'error')"}});
    }
  }
  return c;
}

TEST(LhapdfSources, TheSameFaultGivesTheSameMessageFromBothSources) {
  for (const Fault& k : faults()) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    k.prepare(dir);
    auto chosen = make_lhapdf();
    LhapdfReader reader;
    const std::string from_chosen = message_of(*chosen, dir.path().string(), k.set, k.member, k.x, k.q);
    const std::string from_reader = message_of(reader, dir.path().string(), k.set, k.member, k.x, k.q);
    EXPECT_EQ(from_chosen, from_reader);
    ASSERT_FALSE(from_reader.empty()) << "no error raised";
    for (const std::string& pattern : k.expect) {
      std::string want;
      for (const char ch : pattern) want += ch == '@' ? dir.path().string() : std::string(1, ch);
      EXPECT_NE(from_reader.find(want), std::string::npos) << from_reader << "\nmissing: " << want;
    }
  }
}

// The point inside the grid and, with the default extrapolator, outside it,
// agrees between the sources; the positivity rule of every kind is applied.
TEST(LhapdfSources, BothSourcesAgreeOnASmallSetWithEachPositivityRule) {
  for (const char* fp : {"0", "1", "2"}) {
    SCOPED_TRACE(fp);
    ScratchDir dir;
    SmallMember m;
    m.f = [](int id, double x, double q, std::size_t) { return (id == 1 ? -1.0 : 1.0) * std::pow(x, 0.3) * std::log(1.5 + q); };
    test::write_set(dir, "tiny", info(std::string("ForcePositive: ") + fp + "\n"), {m.text()});
    auto chosen = make_lhapdf();
    LhapdfReader reader;
    for (Lhapdf* p : {static_cast<Lhapdf*>(chosen.get()), static_cast<Lhapdf*>(&reader)}) {
      p->setpdfpath(dir.path().string());
      p->initpdfsetbyname("tiny");
      p->initpdf(0);
    }
    for (auto [x, q] : {std::pair{0.05, 3.0}, {0.5, 7.0}, {1e-5, 4.0}, {0.2, 0.3}, {0.2, 50.0}}) {
      PartonArray a{};
      PartonArray b{};
      chosen->evolvepdf(x, q, a);
      reader.evolvepdf(x, q, b);
      for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-13 * std::abs(b[i])) << x << " " << q << " " << i;
      const double down = b[7];
      if (x < 1e-3) continue;  // the line continued below the grid turns the down density positive
      if (std::string(fp) == "1") {
        EXPECT_EQ(down, 0.0);
      }
      if (std::string(fp) == "2") {
        EXPECT_EQ(down, 1e-10);
      }
      if (std::string(fp) == "0") {
        EXPECT_LT(down, 0.0);
      }
    }
  }
}

// LHAPDF 5 names of old cards: the extension goes, renamed sets map to their
// new name; the search honours the legacy LHAPATH, and LHAPDF_DATA_PATH wins over it.
TEST(LhapdfSources, OldNamesAndTheLegacySearchPath) {
  ScratchDir a;
  ScratchDir b;
  SmallMember ma;
  ma.f = [](int, double, double, std::size_t) { return 1.0; };
  SmallMember mb;
  mb.f = [](int, double, double, std::size_t) { return 2.0; };
  test::write_set(a, "cteq6l1", info(), {ma.text()});
  test::write_set(b, "cteq6l1", info(), {mb.text()});
  struct Case {
    const char* name;
    const char* lhapath;
    const char* data_path;
    double gluon;
  };
  const std::string pa = a.path().string();
  const std::string pb = b.path().string();
  for (const Case& k : {Case{"cteq6l1.LHgrid", pa.c_str(), nullptr, 1.0}, Case{"CTEQ6LL.LHpdf", pa.c_str(), nullptr, 1.0},
                        Case{"cteq6ll", pa.c_str(), pb.c_str(), 2.0}, Case{"cteq6l1.anything", nullptr, pb.c_str(), 2.0}}) {
    SCOPED_TRACE(k.name);
    EnvVar lhapath("LHAPATH", k.lhapath);
    EnvVar data("LHAPDF_DATA_PATH", k.data_path);
    auto chosen = make_lhapdf();
    LhapdfReader reader;
    for (Lhapdf* p : {static_cast<Lhapdf*>(chosen.get()), static_cast<Lhapdf*>(&reader)}) {
      p->setpdfpath("");
      p->initpdfsetbyname(k.name);
      p->initpdf(0);
      PartonArray f{};
      p->evolvepdf(0.1, 3.0, f);
      EXPECT_EQ(f[6], k.gluon) << p->backend();
    }
  }
}

// A PDFPATH that lacks the set is an error naming it, even where the data path
// holds a copy: a run must not silently use another set than the one asked for.
TEST(LhapdfSources, AGivenFolderWithoutTheSetIsAnErrorNotAFallBack) {
  ScratchDir has;
  ScratchDir lacks;
  test::write_set(has, "tiny", info(), {SmallMember().text()});
  test::write_set(lacks, "other", info(), {SmallMember().text()});
  EnvVar data("LHAPDF_DATA_PATH", has.path().string().c_str());
  auto chosen = make_lhapdf();
  LhapdfReader reader;
  const std::string m1 = message_of(*chosen, lacks.path().string(), "tiny", 0, 0.1, 3.0);
  const std::string m2 = message_of(reader, lacks.path().string(), "tiny", 0, 0.1, 3.0);
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(m2, "LHAPDF set 'tiny' not found in the PDFPATH folder " + lacks.path().string() +
                    " (sets found there: other)");
  // A blank PDFPATH finds the copy, and an unknown set lists the folders searched.
  EXPECT_EQ(message_of(reader, "", "tiny", 0, 0.1, 3.0), "");
  EXPECT_EQ(message_of(reader, "", "nope", 0, 0.1, 3.0),
            "LHAPDF set 'nope' not found in the data folders " + has.path().string() + " (sets found there: tiny)");
}

TEST(LhapdfSources, TheListOfSetsFoundIsCut) {
  ScratchDir dir;
  for (int i = 0; i < 12; ++i) {
    const std::string n = "set" + std::to_string(10 + i);
    test::write_set(dir, n, info(), {});
  }
  LhapdfReader reader;
  EXPECT_NE(message_of(reader, dir.path().string(), "nope", 0, 0.1, 3.0)
                .find("(sets found there: set10, set11, set12, set13, set14, set15, set16, set17, ... and 4 more)"),
            std::string::npos);
}

}  // namespace
}  // namespace ruxa
