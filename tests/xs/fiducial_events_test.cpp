// ruxa-xs --fiducial --events FILE as a user runs it, the file read back with
// HepMC3's own reader: every named weight sums to the run's fiducial cross
// section of its order and scale pair, every event conserves momentum and
// electric charge from the incoming partons to the final state, the masses
// are on shell, the events of one point stay together, the file does not
// depend on the threads, and the options' errors (with no half file left
// behind).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenRunInfo.h>
#include <HepMC3/ReaderAscii.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/xs/program_files.hpp"

namespace ruxa::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

ProgramRun xs(const ScratchDir& dir, const std::string& args, const fs::path& pdfdata, const std::string& before = "") {
  dir.write("run.sh", "#!/bin/sh\n" + before + "exec '" RUXA_XS_EXE "' " + args + "\n");
  fs::permissions(dir.path() / "run.sh", fs::perms::owner_all);
  RunOptions o;
  o.environment.push_back("LHAPDF_DATA_PATH=" + (pdfdata / "lhapdf").string());
  return run_program_in(dir.path() / "run.sh", dir.path(), o);
}

// Few points: the checks are of consistency, not of precision.
const char* kSmall = "--calls 2000 --iterations 3 --precision 3e-2 --events-count 3000 --quiet";

// Electric charge in units of e/3.
int charge3(int pdg) {
  const int a = std::abs(pdg), s = pdg < 0 ? -1 : 1;
  if (a >= 1 && a <= 6) return s * (a % 2 == 1 ? -1 : 2);
  if (a == 11 || a == 13) return -3 * s;
  if (a == 24) return 3 * s;
  return 0;  // gluon, neutrinos, Z, H
}

// What a test reads from a file: per named weight the sum, and the sum of
// the squares of the points' group sums (the variance of the sum, an upper
// bound); the events' checks are made while reading.
struct FileSums {
  std::vector<std::string> names;
  std::vector<double> sum, var;
  std::vector<double> xsec, xsec_err;  // GenCrossSection of the last event
  long long events = 0, points = 0;
  std::multiset<std::string> terms;
};

struct Masses {
  double v = 0.0, h = 0.0, b = 0.0;
  bool decayed = true;
};

void read_events(const fs::path& file, const Masses& m, int beam_b, FileSums& s) {
  HepMC3::ReaderAscii reader(file.string());
  std::vector<double> group;
  long long last_point = -1;
  int left_in_group = 0;
  auto close_group = [&] {
    for (std::size_t i = 0; i < group.size(); ++i) s.var[i] += group[i] * group[i];
    std::fill(group.begin(), group.end(), 0.0);
  };
  for (;;) {
    HepMC3::GenEvent ev;
    reader.read_event(ev);
    if (reader.failed()) break;
    ++s.events;
    if (s.names.empty()) {
      s.names = ev.run_info()->weight_names();
      s.sum.assign(s.names.size(), 0.0);
      s.var.assign(s.names.size(), 0.0);
      group.assign(s.names.size(), 0.0);
    }
    const std::string where = "event " + std::to_string(ev.event_number());
    EXPECT_EQ(ev.event_number(), s.events) << where;
    EXPECT_EQ(ev.momentum_unit(), HepMC3::Units::GEV);
    EXPECT_EQ(ev.length_unit(), HepMC3::Units::MM);
    // The events of a point follow each other, as many as the point says.
    const long long point = ev.attribute<HepMC3::LongAttribute>("ruxa_point")->value();
    if (point != last_point) {
      EXPECT_EQ(left_in_group, 0) << where << ": the previous point's events are not all there";
      EXPECT_GT(point, last_point) << where;
      if (last_point >= 0) close_group();
      ++s.points;
      last_point = point;
      left_in_group = ev.attribute<HepMC3::IntAttribute>("ruxa_point_events")->value();
    }
    --left_in_group;
    s.terms.insert(ev.attribute<HepMC3::StringAttribute>("ruxa_term")->value());
    EXPECT_GT(ev.attribute<HepMC3::DoubleAttribute>("ruxa_scale")->value(), 0.0) << where;
    ASSERT_EQ(ev.weights().size(), s.names.size()) << where;
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      s.sum[i] += ev.weights()[i];
      group[i] += ev.weights()[i];
    }
    const auto cs = ev.cross_section();
    ASSERT_TRUE(cs) << where;
    s.xsec.assign(s.names.size(), 0.0);
    s.xsec_err.assign(s.names.size(), 0.0);
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      s.xsec[i] = cs->xsec(static_cast<int>(i));
      s.xsec_err[i] = cs->xsec_err(static_cast<int>(i));
    }

    // Beams, partons from them, momentum and charge into the final state.
    ASSERT_EQ(ev.beams().size(), 2u) << where;
    EXPECT_EQ(ev.beams()[0]->pid(), 2212) << where;
    EXPECT_EQ(ev.beams()[1]->pid(), beam_b) << where;
    HepMC3::FourVector in, out;
    int q_in = 0, q_out = 0, partons = 0, bosons = 0;
    double e_max = 0.0;
    for (const auto& p : ev.particles()) {
      const HepMC3::FourVector& k = p->momentum();
      e_max = std::max(e_max, std::fabs(k.e()));
      const int a = std::abs(p->pid());
      if (p->status() == 21) {
        ++partons;
        in += k;
        q_in += charge3(p->pid());
        EXPECT_TRUE(a == 21 || (a >= 1 && a <= 5)) << where << ": incoming " << p->pid();
        ASSERT_FALSE(p->parents().empty()) << where;
        EXPECT_EQ(p->parents()[0]->status(), 4) << where;
        EXPECT_GT(k.e(), 0.0) << where;
        EXPECT_LE(k.e(), ev.beams()[0]->momentum().e() * (1.0 + 1e-15)) << where;
      } else if (p->status() == 1) {
        out += k;
        q_out += charge3(p->pid());
        EXPECT_TRUE(p->end_vertex() == nullptr) << where;
      }
      // Masses on shell: the leptons massless, b and bbar at the b mass, V and H at theirs.
      const double mass = std::sqrt(std::fabs(k.m2())) * (k.m2() < 0.0 ? -1.0 : 1.0);
      const double tol = 1e-6 * std::max(1.0, k.e());
      if (a == 11 || a == 12) {
        EXPECT_NEAR(mass, 0.0, tol) << where << " " << p->pid();
      }
      // The b and bbar of H -> b bbar (an extra b parton is massless).
      if (a == 5 && !p->parents().empty() && p->parents()[0]->pid() == 25) {
        EXPECT_NEAR(mass, m.b, tol) << where;
      }
      if (a == 23 || a == 24) {
        ++bosons;
        EXPECT_NEAR(mass, m.v, tol) << where;
        EXPECT_EQ(p->status(), m.decayed ? 22 : 1) << where;
      }
      if (a == 25) {
        ++bosons;
        EXPECT_NEAR(mass, m.h, tol) << where;
        EXPECT_EQ(p->status(), m.decayed ? 22 : 1) << where;
      }
    }
    EXPECT_EQ(partons, 2) << where;
    EXPECT_EQ(bosons, 2) << where;
    EXPECT_EQ(q_in, q_out) << where << ": electric charge";
    const double tol = 1e-11 * e_max;
    EXPECT_NEAR(in.e(), out.e(), tol) << where;
    EXPECT_NEAR(in.px(), out.px(), tol) << where;
    EXPECT_NEAR(in.py(), out.py(), tol) << where;
    EXPECT_NEAR(in.pz(), out.pz(), tol) << where;
  }
  if (last_point >= 0) close_group();
  EXPECT_EQ(left_in_group, 0) << "the last point's events are not all there";
}

// The run's fiducial total and error of a named weight "ORDER_xiR=R_xiF=F".
std::pair<double, double> run_total(const json& row, const std::string& name) {
  const auto u = name.find('_');
  const std::string order = name.substr(0, u) == "NLO" ? "nlo" : "lo";
  const auto r = name.find("xiR=") + 4, f = name.find("_xiF=");
  const double xi_r = std::stod(name.substr(r, f - r)), xi_f = std::stod(name.substr(f + 5));
  for (const json& s : row.contains("scales") ? row["scales"] : json::array()) {
    if (s["xi_r"].get<double>() == xi_r && s["xi_f"].get<double>() == xi_f) {
      return {s["fiducial"]["sigma_" + order].get<double>(), s["fiducial"]["error_" + order].get<double>()};
    }
  }
  if (xi_r == 1.0 && xi_f == 1.0)
    return {row["fiducial"]["sigma_" + order].get<double>(), row["fiducial"]["error_" + order].get<double>()};
  ADD_FAILURE() << name << ": no such scale pair in the JSON";
  return {0.0, 0.0};
}

void expect_sums_match(const FileSums& s, const json& row) {
  ASSERT_FALSE(s.names.empty());
  for (std::size_t i = 0; i < s.names.size(); ++i) {
    const auto [total, error] = run_total(row, s.names[i]);
    const double sigma = std::sqrt(s.var[i] + error * error);
    EXPECT_NEAR(s.sum[i], total, 5.0 * sigma) << s.names[i];
    // GenCrossSection as HepMC3 3.1.2 writes it: the first weight's (its
    // to_string repeats that value for every weight).
    if (i == 0) {
      EXPECT_NEAR(s.xsec[i], total, 1e-7 * std::fabs(total)) << s.names[i] << ": GenCrossSection";
      EXPECT_NEAR(s.xsec_err[i], error, 1e-7 * error) << s.names[i] << ": GenCrossSection";
    }
  }
}

TEST(XsFiducialEvents, ZhAtNloWithGgzhSumsToTheFiducialCrossSectionOfEveryWeight) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  dir.write("cuts.toml", "[fiducial]\npreset = \"zllh\"\nb_mass = 4.75\n");
  const ProgramRun r = xs(dir, std::string("--process ZH --fiducial cuts.toml --ggzh on --scales 7 --json out.json "
                                           "--events ev.hepmc ") + kSmall, data);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(follows_schema(dir.path() / "out.json"));
  const json j = json::parse(read(dir.path() / "out.json"));
  FileSums s;
  read_events(dir.path() / "ev.hepmc", {91.1876, 125.0, 4.75, true}, 2212, s);
  ASSERT_EQ(s.names.size(), 14u);
  EXPECT_EQ(s.names[0], "NLO_xiR=1_xiF=1");
  EXPECT_EQ(s.names[7], "LO_xiR=1_xiF=1");
  expect_sums_match(s, j["results"][0]);
  // Every kind of event is there: Born-like, the real with its counter-events, g g -> Z H.
  for (const char* t : {"born_like", "real", "dipole_a", "dipole_b", "ggzh"}) EXPECT_GT(s.terms.count(t), 0u) << t;
  const json& e = j["fiducial"]["events"];
  EXPECT_EQ(e["file"], "ev.hepmc");
  EXPECT_EQ(e["points_per_integrand"], 3000);
  EXPECT_EQ(e["points"], 9000);
  EXPECT_EQ(e["events"].get<long long>(), s.events);
  EXPECT_EQ(e["groups"].get<long long>(), s.points);
  EXPECT_NEAR(e["sum_of_weights"]["NLO_xiR=1_xiF=1"].get<double>(), s.sum[0], 1e-12 * std::fabs(s.sum[0]));
}

TEST(XsFiducialEvents, WPlusHFileIsTheSameOnOneAndThreeThreadsAndConservesCharge) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const std::string args = std::string("--process W+H --fiducial wlnh --json out.json ") + kSmall;
  const ProgramRun one = xs(dir, args + " --threads 1 --events one.hepmc", data);
  ASSERT_EQ(one.status, 0) << one.err;
  const ProgramRun three = xs(dir, args + " --threads 3 --events three.hepmc", data);
  ASSERT_EQ(three.status, 0) << three.err;
  const std::string a = read(dir.path() / "one.hepmc"), b = read(dir.path() / "three.hepmc");
  EXPECT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "the events depend on the threads";
  const json j = json::parse(read(dir.path() / "out.json"));
  FileSums s;
  read_events(dir.path() / "one.hepmc", {80.377, 125.0, 0.0, true}, 2212, s);
  expect_sums_match(s, j["results"][0]);
  // W+ -> nu e+ in every event; charge conservation was checked event by event.
  EXPECT_NE(a.find(" 24 "), std::string::npos);
  EXPECT_EQ(a.find(" -24 "), std::string::npos);
}

TEST(XsFiducialEvents, StableBosonsAtLoOnAProtonAntiprotonCollider) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  dir.write("run.toml", "process = \"ZH\"\norder = \"LO\"\ncollider = \"ppbar\"\nsqrts = 1960\nfiducial = \"stxs\"\n"
                        "events = \"ev.hepmc\"\nevents-count = 2000\n");
  const ProgramRun r =
      xs(dir, "run.toml --calls 2000 --iterations 3 --precision 3e-2 --quiet --json out.json", data);
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(read(dir.path() / "out.json"));
  FileSums s;
  read_events(dir.path() / "ev.hepmc", {91.1876, 125.0, 0.0, false}, -2212, s);
  ASSERT_EQ(s.names, std::vector<std::string>{"LO_xiR=1_xiF=1"});
  expect_sums_match(s, j["results"][0]);
  EXPECT_EQ(s.terms.count("born_like"), static_cast<std::size_t>(s.events));
}

TEST(XsFiducialEvents, RefusesWhatItCannotWriteAndLeavesNoHalfFile) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  fs::create_directory(dir.path() / "folder");
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"--process ZH --events ev.hepmc", 2, "--events: weighted events of the fiducial Monte Carlo, but --fiducial is not given"},
      {"--process ZH --fiducial zllh --events-count 10", 2, "--events-count: the points of the weighted events, but --events is not given"},
      {"--process ZH,W+H --fiducial zllh --events ev.hepmc", 2, "--events ev.hepmc: the weighted events of one result row, but the run has 2"},
      {"--process ZH --mh 120,125 --fiducial zllh --events ev.hepmc", 2, "give one --process, --mh and --sqrts"},
      {"--process ZH --fiducial zllh --events out.json --json out.json", 2, "names the destination of --json"},
      {"--process ZH --fiducial zllh --events -", 2, "not to standard output"},
      {"--process ZH --fiducial zllh --events ev.hepmc --events-count 0", 2, "--events-count"},
      {"--process ZH --fiducial zllh --events no/such/ev.hepmc", 2, "--events no/such/ev.hepmc: the folder no/such does not exist"},
      {"--process ZH --fiducial zllh --events folder", 2, "--events folder: is a folder"},
      {"--process ZH --fiducial zllh --calls 2000 --iterations 1 --events /dev/full", 3, "--events /dev/full: cannot write"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = xs(dir, std::string(c.args) + " --quiet", data);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  // A write that fails half way (the file-size limit, its signal ignored so
  // that the write fails with EFBIG) leaves neither the file nor a temporary.
  const ProgramRun r = xs(dir, std::string("--process ZH --fiducial zllh --events big.hepmc ") + kSmall, data,
                          "trap '' XFSZ\nulimit -f 64\n");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("--events big.hepmc: cannot write the file"), std::string::npos) << r.err;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find("big.hepmc"), std::string::npos) << name << " left behind";
  }
}

}  // namespace
}  // namespace ruxa::test
