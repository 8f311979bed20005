// ruxa-xs as a user runs it: help and version, every bad input (one table),
// the JSON schema, the CSV header, the run file and thread-count independence.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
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

// Runs the shell script `body` in the folder, with the LHAPDF sets of the data folder.
ProgramRun run_script(const ScratchDir& dir, const std::string& body, const fs::path& pdfdata) {
  dir.write("run.sh", "#!/bin/sh\n" + body);
  fs::permissions(dir.path() / "run.sh", fs::perms::owner_all);
  RunOptions o;
  o.environment.push_back("LHAPDF_DATA_PATH=" + (pdfdata / "lhapdf").string());
  return run_program_in(dir.path() / "run.sh", dir.path(), o);
}

// ruxa-xs with the given arguments in the folder.
ProgramRun xs(const ScratchDir& dir, const std::string& args, const fs::path& pdfdata) {
  return run_script(dir, "exec '" RUXA_XS_EXE "' " + args + "\n", pdfdata);
}

const char* kFast = "--precision 1e-2 --quiet";

std::string csv_header_line() {
  return "process,collider,sqrts_GeV,mh_GeV,order,xi_r,xi_f,sigma_lo_pb,sigma_nlo_pb,error_pb,qqbar_pb,gq_pb";
}

TEST(XsProgram, HelpListsEveryOptionWithItsDefaultAndVersion) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun h = xs(dir, "--help", data);
  EXPECT_EQ(h.status, 0);
  for (const char* o : {"--process", "--collider", "--sqrts", "--mh", "--order", "--pdf", "--pdf-path", "--scale",
                        "--xi-r", "--xi-f", "--scales", "--alphas", "--alphas-mz", "--alphas-loops", "--ckm", "--mw",
                        "--mz", "--gf", "--sw2", "--integrator", "--precision", "--calls", "--iterations", "--seed",
                        "--threads", "--json", "--csv", "--quiet", "--help", "--version", "LHAPDF_DATA_PATH",
                        "--ggzh", "--mt", "--mb", "default: 172.5", "default: 4.75", "g g -> Z H", "without width",
                        "top-quark loop in q qbar -> ZH", "electroweak corrections",
                        "default: W+H,W-H,ZH", "default: 13600", "default: CT14nlo", "default: dynamic",
                        "default: 1e-4", "default: adaptive", "GeV"}) {
    EXPECT_NE(h.out.find(o), std::string::npos) << o;
  }
  // The variables the program reads, by their names.
  for (const char* o : {"RUXA_PLOT_PYTHON", "--strict", "Exit status:", "--fiducial", "--fiducial-csv", "stxs, zllh, znnh, wlnh",
                        "--events", "--events-count", "HepMC3"}) EXPECT_NE(h.out.find(o), std::string::npos) << o;
  EXPECT_EQ(h.out.find("RUXA_PYTHON"), std::string::npos);
  const ProgramRun v = xs(dir, "--version", data);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("ruxa-xs ", 0), 0u) << v.out;
}

// Every bad option or run-file entry: non-zero status, a message naming the
// option (or file and line) and the value, and the output file neither
// created nor truncated.
TEST(XsProgram, BadInputIsRefusedWithoutTouchingOutputs) {
  RUXA_REQUIRE_PDFDATA(data);
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--process HH", "unknown process 'HH'"},
      {"--bogus 1", "--bogus"},
      {"--collider ep", "unknown collider 'ep'"},
      {"--sqrts 200", "is not above MH + MV"},
      {"--mh -3", "--mh: '-3' is not positive"},
      {"--mh 0", "'0' is not positive"},
      {"--mh 130:120:3", "is reversed"},
      {"--mh 120:130:0", "is empty"},
      {"--mh 120,,130", "empty entry"},
      {"--xi-r 0", "--xi-r: '0' is not positive"},
      {"--xi-f -1", "--xi-f: '-1' is not positive"},
      {"--scales 5", "--scales: '5' is not one of 1, 7, 9"},
      {"--pdf NoSuchSet", "no LHAPDF set 'NoSuchSet' (looked for NoSuchSet/NoSuchSet.info in"},
      {"--pdf CT14nlo/99", "member 99 is outside 0..56"},
      {"--pdf CT10nlo/40", "does not exist"},
      {"--precision 0", "--precision: '0' is not positive"},
      {"--precision 1e-14", "below what double precision can give"},
      {"--integrator vegas --calls 10", "below VEGAS's minimum of 20"},
      {"--calls 1000", "a VEGAS setting, but the integrator is adaptive"},
      {"--integrator vegas --precision 1e-3", "steers the adaptive integrator"},
      {"--alphas-mz 0.12", "applies to --alphas running only"},
      {"--scale classic --xi-r 2", "--scale classic has one scale factor"},
      {"--scale classic --scales 7", "--scale classic"},
      {"--order NNNLO", "unknown order 'NNNLO'"},
      {"--order NNLO --integrator vegas", "adaptive integrator only"},
      {"--order NNLO --scale classic", "NNLO takes fixed or dynamic"},
      {"--sw2 1.5", "outside (0, 1)"},
      {"--threads 0", "--threads: 0 is outside"},
      {"--csv out.json", "name the same destination"},
      {"run.toml", "run file run.toml line 2, sqrts: 'high' is not a finite number"},
      {"bad.toml", "run file bad.toml line 1"},
      {"ckm.toml", "run file ckm.toml line 2, ckm.vtb: unknown CKM modulus"},
      {"ckm2.toml --ckm unit", "contradicts the [ckm] table"},
      {"--pdf-uncertainty --pdf cteq6l1", "gives no ErrorType, so its members cannot be combined"},
      {"--pdf-uncertainty --pdf CT14nlo/3", "names one member"},
      {"--pdf-uncertainty --pdf-path set --pdf Odd", "ErrorType"},
      {"--pdf-uncertainty --pdf-path set --pdf Short", "Short_0002.dat"},
      {"--pdf-native-level", "--pdf-uncertainty is not given"},
      {"--pdf-uncertainty --integrator vegas", "adaptive integrator only"},
      {"--alphas-uncertainty CT14nlo", "is not SETDOWN,SETUP"},
      {"--alphas-uncertainty CT14nlo,NoSuchSet", "no LHAPDF set 'NoSuchSet'"},
      {"--alphas-uncertainty CT14nlo,CT10nlo --alphas running", "--alphas running fixes it"},
      {"--distribution pt", "unknown distribution 'pt'"},
      {"--distribution mvh --bins 300:200:4", "'300:200:4' are reversed"},
      {"--distribution mvh --bins 200:300:0", "'200:300:0' are empty"},
      {"--distribution mvh --bins 200:200:3", "'200:200:3' are empty"},
      {"--bins 200:300:4", "--distribution is not given"},
      {"--plot nowhere/a.png", "the folder nowhere does not exist"},
      {"--plot a.svg", "'a.svg' is not a FILE.png or FILE.pdf"},
      // "--opt=" is the option with an empty value: the next word stays an option.
      {"--pdf= --csv x.csv", "--pdf: the set name is empty"},
      {"--sqrts= --mh 125", "--sqrts: '' has an empty entry"},
      {"--sqrts 13000,,14000", "--sqrts: '13000,,14000' has an empty entry"},
      {"--sqrts 13000:14000:0", "is empty"},
      {"--sqrts 13000,200", "--sqrts 200 GeV is not above MH + MV"},
      {"--mh 100:200:20000", "COUNT 20000 is above the allowed 10000"},
      {"--sqrts 10000:14000:10001", "COUNT 10001 is above the allowed 10000"},
      // the same file under two names
      {"--csv ./out.json", "name the same destination"},
      {"--csv here/out.json", "name the same destination"},
      // inputs that give no finite cross section end before any work
      {"--gf 1e150", "--gf: GF = 1e150 GeV^-2 is outside 1e-100 ... 1 GeV^-2"},
      {"--gf 1e-200", "is outside 1e-100 ... 1 GeV^-2"},
      {"--xi-r 1e-300", "--xi-r: '1e-300' is outside the scale factors 0.001 ... 1000"},
      {"--xi-f 1e4", "--xi-f: '1e4' is outside the scale factors"},
      {"--alphas running --alphas-mz 1e-300", "below the smallest 0.01 whose Lambda_5 the running can find"},
      {"--order NNLO --alphas running --alphas-mz 0.002", "below the smallest 0.01"},
      // run files the parser must not see
      {"folder.toml", "run file folder.toml: is a folder, not a TOML file"},
      {"fifo.toml", "run file fifo.toml: is a named pipe, not a TOML file"},
      {"/dev/zero", "run file /dev/zero: is a device, not a TOML file"},
      {"big.toml", "bytes are above the allowed 1048576 (1 MiB) of a run file"},
      {"dotted.toml", "run file dotted.toml line 2: a key of more than 16 dotted parts"},
      {"header.toml", "run file header.toml line 1: a key of more than 16 dotted parts"},
      {"lists.toml", "run file lists.toml line 1: lists and tables nested deeper than 16 levels"},
      {"tables.toml", "run file tables.toml line 1: lists and tables nested deeper than 16 levels"},
      {"nul.toml", "run file nul.toml line 1, pdf: 'CT14\\x00nlo' holds a control character"},
      // the fiducial analysis: its file, its run-file tables, what it does not go with
      {"--fiducial atlas", "--fiducial: 'atlas' is neither an existing file nor a fiducial preset (known presets: stxs"},
      {"--fiducial cuts.toml", "--fiducial: cuts.toml:3: [fiducial] key 'mll_mn' = 75: unknown key"},
      {"fidrun.toml", "run file fidrun.toml:3: [fiducial] key 'z_decay' = \"ee\""},
      {"--fiducial zllh --integrator vegas", "--integrator vegas with --fiducial"},
      {"--fiducial zllh --fiducial-csv out.json", "--fiducial-csv out.json names the destination of --json"},
  };
  for (const auto& c : cases) {
    const ScratchDir dir;
    dir.write("run.toml", "process = [\"ZH\"]\nsqrts = \"high\"\n");
    dir.write("bad.toml", "process = [\"ZH\"\n");
    dir.write("ckm.toml", "[ckm]\nvtb = 1.0\n");
    dir.write("ckm2.toml", "[ckm]\nvud = 1.0\n");
    dir.write("old.json", "kept\n");
    fs::create_directory_symlink(".", dir.path() / "here");
    fs::create_directories(dir.path() / "folder.toml");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.toml").c_str(), 0600), 0);
    dir.write("big.toml", "# " + std::string(1 << 20, 'x') + "\n");
    // Nested 100 KB deep (toml++ recursed on the dotted keys until the stack ran out).
    std::string dotted = "order = \"LO\"\na", header = "[a";
    for (int i = 0; i < 20000; ++i) {
      dotted += ".a";
      header += ".a";
    }
    dir.write("dotted.toml", dotted + " = 1\n");
    dir.write("header.toml", header + "]\n");
    dir.write("lists.toml", "mh = " + std::string(50000, '[') + std::string(50000, ']') + "\n");
    std::string tables = "ckm = ";
    for (int i = 0; i < 17; ++i) tables += "{ a = ";
    dir.write("tables.toml", tables + "1" + std::string(17, '}') + "\n");
    dir.write("nul.toml", "pdf = \"CT14\\u0000nlo\"\n");
    dir.write("cuts.toml", "[fiducial]\npreset = \"zllh\"\nmll_mn = 75\n");
    dir.write("fidrun.toml", "process = \"ZH\"\n[fiducial]\nz_decay = \"ee\"\n");
    // Two broken sets beside CT14nlo's files: an unknown ErrorType, and a member file missing.
    const fs::path ct14 = data / "lhapdf" / "CT14nlo";
    for (const char* name : {"Odd", "Short"}) {
      fs::create_directories(dir.path() / "set" / name);
      std::string info = read(ct14 / "CT14nlo.info");
      if (std::string(name) == "Odd") info.replace(info.find("ErrorType:"), 10, "ErrorType: eigen #");
      dir.write(std::string("set/") + name + "/" + name + ".info", info);
      for (int m = 0; m < 57; ++m) {
        if (std::string(name) == "Short" && m == 2) continue;
        const std::string digits = (m < 10 ? "000" : "00") + std::to_string(m);
        fs::create_symlink(ct14 / ("CT14nlo_" + digits + ".dat"),
                           dir.path() / "set" / name / (std::string(name) + "_" + digits + ".dat"));
      }
    }
    auto has = [&](const char* o) { return c.args.find(o) != std::string::npos; };
    std::string args = c.args + " --json out.json --quiet";
    if (!has("--csv")) args += " --csv old.json";
    if (!has("--precision") && !has("vegas")) args += " --precision 1e-2";
    const ProgramRun r = xs(dir, args, data);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.json")) << c.args;
    EXPECT_EQ(read(dir.path() / "old.json"), "kept\n") << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST(XsProgram, JsonFollowsItsSchemaAndCsvHasItsHeader) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--process W+H,ZH --mh 120:130:2 --scales 7 --json out.json --csv out.csv ") + kFast, data);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(follows_schema(dir.path() / "out.json"));
  const std::string json = read(dir.path() / "out.json");
  for (const char* k : {"\"envelope\"", "\"scales\"", "\"lhapdf_id\": 13100", "\"data_version\": 1", "\"qqbar\"",
                        "\"git_revision\"", "\"wall_time\""}) {
    EXPECT_NE(json.find(k), std::string::npos) << k;
  }
  std::istringstream csv(read(dir.path() / "out.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, csv_header_line());
  int rows = 0;
  while (std::getline(csv, line)) ++rows;
  EXPECT_EQ(rows, 2 * 2 * 7);  // processes x masses x scale pairs
  // The table is on standard output, with its inputs above it.
  for (const char* k : {"CT14nlo member 0", "sigma_NLO[pb]", "scale+[%]", "W+H", "ZH", "CKM (pdg)"}) {
    EXPECT_NE(r.out.find(k), std::string::npos) << k;
  }
  EXPECT_TRUE(r.err.empty()) << r.err;  // no progress bar when standard error is not a terminal
}

// An output that is a named pipe (as a device such as /dev/stdout would be)
// is written through, not replaced by a renamed file: the pipe stays a pipe
// and its reader gets the whole CSV (a replaced pipe would leave the reader
// waiting for a writer until its time-out).
TEST(XsProgram, AnOutputThatIsAPipeIsWrittenThroughNotReplaced) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const fs::path pipe = dir.path() / "rows.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const ProgramRun r = run_script(dir, "timeout 60 cat rows.csv > got.csv &\n'" RUXA_XS_EXE "' --process ZH --mh 125 --csv rows.csv " +
                                           std::string(kFast) + "\nstatus=$?\nwait\nexit $status\n", data);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_fifo(pipe));
  std::istringstream csv(read(dir.path() / "got.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, csv_header_line());
  int rows = 0;
  while (std::getline(csv, line)) ++rows;
  EXPECT_EQ(rows, 1);
}

// An NNLO run: the table's NNLO columns and the note of what is left out,
// the JSON with sigma_nnlo and the channels valid against the schema, the CSV column.
TEST(XsProgram, NnloRunSaysWhatItIncludesAndFollowsTheSchema) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--order NNLO --pdf NNPDF31_nnlo_as_0118_mc --process ZH --scales 7 "
                                           "--json out.json --csv out.csv ") + kFast, data);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* k : {"at NNLO QCD", "sigma_NNLO[pb]", "NNLO/NLO", "g g -> Z H, loop-induced", "top-quark loop",
                        "sigma_ggzh[pb]", "has no width", "mt = 172.5 GeV, mb = 4.75 GeV", "electroweak corrections",
                        "sigma_NNLO = sigma_LO + the O(alpha_s) term (sigma_NLO - sigma_LO) + the O(alpha_s^2) term"}) {
    EXPECT_NE(r.out.find(k), std::string::npos) << k << "\n" << r.out;
  }
  EXPECT_TRUE(r.err.empty()) << r.err;  // an NNLO set: no warning
  // NLO and LO sets at NNLO: a warning naming the set and its order, the run goes on.
  for (const char* set : {"CT14nlo", "cteq6l1"}) {
    const ProgramRun w = xs(dir, std::string("--order NNLO --process ZH --pdf ") + set + " " + kFast, data);
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find(std::string("warning: --order NNLO with ") + set + ", whose OrderQCD is"), std::string::npos)
        << w.err;
  }
  EXPECT_TRUE(follows_schema(dir.path() / "out.json"));
  const std::string json = read(dir.path() / "out.json");
  for (const char* k : {"\"sigma_nnlo\"", "\"share_nnlo\"", "\"CDA\"", "\"envelope_nlo\"", "\"not_included\"",
                        "\"order\": \"NNLO\""}) {
    EXPECT_NE(json.find(k), std::string::npos) << k;
  }
  std::istringstream csv(read(dir.path() / "out.csv"));
  std::string line;
  std::getline(csv, line);
  // sigma_ggzh_pb comes last: the earlier columns keep their places.
  EXPECT_EQ(line, csv_header_line() + ",sigma_nnlo_pb,sigma_ggzh_pb");
}

nlohmann::json read_json(const fs::path& p) { return nlohmann::json::parse(read(p)); }

// g g -> Z H in the ZH rows: on by default at NNLO, where sigma_nnlo(on) -
// sigma_nnlo(off) is sigma_ggzh at every scale pair, LO and NLO untouched;
// --ggzh off leaves no trace in the numbers; --ggzh on at LO adds it to sigma_LO
// and says so. The W rows never carry it.
TEST(XsProgram, GgzhIsTheDifferenceOfOnAndOffAtEveryScalePair) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const std::string nnlo = std::string("--order NNLO --pdf NNPDF31_nnlo_as_0118_mc --process W+H,ZH --scales 7 ") + kFast;
  ASSERT_EQ(xs(dir, nnlo + " --json on.json --csv on.csv", data).status, 0);
  ASSERT_EQ(xs(dir, nnlo + " --ggzh off --json off.json", data).status, 0);
  EXPECT_TRUE(follows_schema(dir.path() / "on.json"));
  EXPECT_TRUE(follows_schema(dir.path() / "off.json"));
  const auto on = read_json(dir.path() / "on.json"), off = read_json(dir.path() / "off.json");
  EXPECT_EQ(on["schema"], "ruxa-xs/2");
  EXPECT_EQ(on["inputs"]["ggzh"], true);
  EXPECT_EQ(off["inputs"]["ggzh"], false);
  EXPECT_EQ(on["inputs"]["mt"], 172.5);
  EXPECT_EQ(on["inputs"]["mb"], 4.75);
  ASSERT_EQ(on["results"].size(), 2u);
  for (std::size_t row = 0; row < 2; ++row) {
    const auto& a = on["results"][row];
    const auto& b = off["results"][row];
    const bool zh = a["process"] == "ZH";
    EXPECT_EQ(a["sigma_lo"], b["sigma_lo"]);
    EXPECT_EQ(a["sigma_nlo"], b["sigma_nlo"]);
    EXPECT_EQ(a["error"], b["error"]);
    if (!zh) {
      EXPECT_FALSE(a.contains("sigma_ggzh"));
      EXPECT_EQ(a, b);
      continue;
    }
    EXPECT_TRUE(b["sigma_ggzh"].is_null());
    const double gg = a["sigma_ggzh"].get<double>();
    // About 6 % of ZH at 13.6 TeV.
    EXPECT_GT(gg / a["sigma_nnlo"].get<double>(), 0.04);
    EXPECT_LT(gg / a["sigma_nnlo"].get<double>(), 0.09);
    EXPECT_NEAR(a["sigma_nnlo"].get<double>() - b["sigma_nnlo"].get<double>(), gg, 1e-15);
    EXPECT_EQ(a["channels"]["ggzh"], gg);
    EXPECT_EQ(a["channels"]["nnlo"]["ggzh"], gg);
    EXPECT_DOUBLE_EQ(a["channels"]["share_nnlo"]["ggzh"].get<double>(), gg / a["sigma_nnlo"].get<double>());
    // Every scale pair, and the envelope over them.
    std::vector<double> with;
    for (std::size_t k = 0; k < a["scales"].size(); ++k) {
      const auto& sa = a["scales"][k];
      const auto& sb = b["scales"][k];
      EXPECT_EQ(sa["sigma_nlo"], sb["sigma_nlo"]);
      EXPECT_TRUE(sb["sigma_ggzh"].is_null());
      EXPECT_NEAR(sa["sigma_nnlo"].get<double>() - sb["sigma_nnlo"].get<double>(), sa["sigma_ggzh"].get<double>(), 1e-15)
          << k;
      with.push_back(sa["sigma_nnlo"].get<double>());
    }
    EXPECT_EQ(a["envelope"]["up"].get<double>(), *std::max_element(with.begin(), with.end()));
    EXPECT_EQ(a["envelope"]["down"].get<double>(), *std::min_element(with.begin(), with.end()));
    // gg at alpha_s^2 falls with muR: xi_R = 2 below xi_R = 1/2 at xi_F = 1.
    double half = 0.0, two = 0.0;
    for (const auto& sc : a["scales"]) {
      if (sc["xi_f"] == 1.0 && sc["xi_r"] == 0.5) half = sc["sigma_ggzh"].get<double>();
      if (sc["xi_f"] == 1.0 && sc["xi_r"] == 2.0) two = sc["sigma_ggzh"].get<double>();
    }
    EXPECT_GT(half, gg);
    EXPECT_LT(two, gg);
  }
  // The CSV: the gg value in the last column of the ZH lines, empty in the W lines.
  std::istringstream csv(read(dir.path() / "on.csv"));
  std::string line;
  std::getline(csv, line);
  int zh_lines = 0;
  while (std::getline(csv, line)) {
    const std::string last = line.substr(line.rfind(',') + 1);
    if (line.rfind("ZH,", 0) == 0) {
      ++zh_lines;
      EXPECT_FALSE(last.empty()) << line;
    } else {
      EXPECT_TRUE(last.empty()) << line;
    }
  }
  EXPECT_EQ(zh_lines, 7);

  // --ggzh on at LO: added to sigma_LO, said in the table.
  const std::string lo = std::string("--order LO --process ZH ") + kFast;
  const ProgramRun lo_on = xs(dir, lo + " --ggzh on --json lo-on.json", data);
  ASSERT_EQ(lo_on.status, 0) << lo_on.err;
  EXPECT_NE(lo_on.out.find("--ggzh on at LO"), std::string::npos) << lo_on.out;
  ASSERT_EQ(xs(dir, lo + " --json lo-off.json", data).status, 0);
  const auto lon = read_json(dir.path() / "lo-on.json")["results"][0], loff = read_json(dir.path() / "lo-off.json")["results"][0];
  EXPECT_TRUE(loff["sigma_ggzh"].is_null());
  EXPECT_NEAR(lon["sigma_lo"].get<double>() - loff["sigma_lo"].get<double>(), lon["sigma_ggzh"].get<double>(), 1e-15);
}

// The uncertainties and the distribution carry g g -> Z H as the cross
// section does: the PDF members' central value is sigma_nnlo with it, the
// alpha_s sets each add their own, and at NLO with --ggzh on every bin of the
// distribution gains the gg bin given on its own, whose bins add up to
// sigma_ggzh over a range that holds all of it.
TEST(XsProgram, GgzhInTheUncertaintiesAndTheDistribution) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const std::string base = std::string("--order NNLO --process ZH --pdf-uncertainty ") + kFast;
  ASSERT_EQ(xs(dir, base + " --json on.json", data).status, 0);
  ASSERT_EQ(xs(dir, base + " --ggzh off --json off.json", data).status, 0);
  const auto on = read_json(dir.path() / "on.json")["results"][0], off = read_json(dir.path() / "off.json")["results"][0];
  const double gg = on["sigma_ggzh"].get<double>();
  EXPECT_EQ(on["pdf_uncertainty"]["nnlo"]["central"].get<double>(), on["sigma_nnlo"].get<double>());
  EXPECT_NEAR(on["pdf_uncertainty"]["nnlo"]["central"].get<double>() - off["pdf_uncertainty"]["nnlo"]["central"].get<double>(),
              gg, 1e-15);
  EXPECT_EQ(on["pdf_uncertainty"]["nlo"], off["pdf_uncertainty"]["nlo"]);
  // The gluon error moves the band: the members do not all shift by the central gg value.
  EXPECT_NE(on["pdf_uncertainty"]["nnlo"]["plus"], off["pdf_uncertainty"]["nnlo"]["plus"]);

  const std::string dist = std::string("--process ZH --distribution mvh --bins 215:4215:20 --ggzh ") ;
  ASSERT_EQ(xs(dir, dist + "on --json d-on.json " + kFast, data).status, 0);
  ASSERT_EQ(xs(dir, dist + "off --json d-off.json " + kFast, data).status, 0);
  const auto d_on = read_json(dir.path() / "d-on.json")["results"][0], d_off = read_json(dir.path() / "d-off.json")["results"][0];
  ASSERT_TRUE(d_on["distribution"].contains("ggzh"));
  EXPECT_FALSE(d_off["distribution"].contains("ggzh"));
  double sum = 0.0;
  for (std::size_t b = 0; b < 20; ++b) {
    const double g = d_on["distribution"]["ggzh"][b].get<double>();
    EXPECT_NEAR(d_on["distribution"]["nlo"][b].get<double>() - d_off["distribution"]["nlo"][b].get<double>(), g, 1e-15) << b;
    EXPECT_EQ(d_on["distribution"]["lo"][b], d_off["distribution"]["lo"][b]) << b;
    sum += 200.0 * g;
  }
  // Above 4215 GeV g g -> Z H holds below 1e-8 of itself at 13.6 TeV: the
  // bins add up to the total to the accuracy of the two quadratures.
  EXPECT_NEAR(sum / d_on["sigma_ggzh"].get<double>(), 1.0, 1e-6);
}

// The gg value of ruxa-xs at the inputs of the formula sheet's hadronic
// numbers (NNPDF3.1 NNLO, GF = 1.16637e-5, MH = 125, mt = 172.5, mb = 4.75,
// mu = xi M(ZH)), which the sheet gives to about 3e-5: the channel sees the
// run's energies, scale pairs, densities and coupling as the library does.
TEST(XsProgram, GgzhAtTheSheetInputs) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--order NNLO --pdf NNPDF31_nnlo_as_0118_mc --process ZH --gf 1.16637e-5 "
                                           "--sqrts 13000,13600 --scales 7 --json out.json ") + kFast, data);
  ASSERT_EQ(r.status, 0) << r.err;
  const struct {
    double rs, xi, fb;
  } sheet[] = {
      {13000, 0.5, 63.926}, {13000, 1.0, 50.976}, {13000, 2.0, 41.191},
      {13600, 0.5, 70.605}, {13600, 1.0, 56.479}, {13600, 2.0, 45.765},
  };
  const auto j = read_json(dir.path() / "out.json");
  int found = 0;
  for (const auto& row : j["results"]) {
    for (const auto& sc : row["scales"]) {
      for (const auto& s : sheet) {
        if (row["sqrts"] != s.rs || sc["xi_r"] != s.xi || sc["xi_f"] != s.xi) continue;
        EXPECT_NEAR(1e3 * sc["sigma_ggzh"].get<double>() / s.fb, 1.0, 5e-5) << s.rs << " GeV, xi = " << s.xi;
        ++found;
      }
    }
  }
  EXPECT_EQ(found, 6);
}

// Bad values of --ggzh, --mt, --mb: status 2, the option and value named.
TEST(XsProgram, GgzhOptionsRefuseBadValues) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--ggzh yes", "--ggzh: 'yes' is not on or off"},
      {"--ggzh ON", "--ggzh: 'ON' is not on or off"},
      {"--mt 0", "--mt"},
      {"--mt -172.5", "--mt"},
      {"--mt nan", "--mt"},
      {"--mt 1e6", "outside the top-quark masses 10 ... 1000 GeV"},
      {"--mb 0", "--mb"},
      {"--mb 500", "outside the bottom-quark masses 0.1 ... 100 GeV"},
      {"--mt 20 --mb 30", "--mb 30 GeV is not below --mt 20 GeV"},
  };
  for (const auto& c : cases) {
    const ProgramRun w = xs(dir, std::string("--order NNLO --process ZH --json w.json ") + c.args + " " + kFast, data);
    EXPECT_EQ(w.status, 2) << c.args;
    EXPECT_NE(w.err.find(c.message), std::string::npos) << c.args << "\n" << w.err;
    EXPECT_FALSE(fs::exists(dir.path() / "w.json")) << c.args;
  }
  // In a run file too, by key.
  dir.write("run.toml", "order = \"NNLO\"\nggzh = \"maybe\"\n");
  const ProgramRun f = xs(dir, std::string("run.toml ") + kFast, data);
  EXPECT_EQ(f.status, 2);
  EXPECT_NE(f.err.find("run.toml line 2, ggzh"), std::string::npos) << f.err;
}

// The run file gives the inputs; options override it; results do not depend
// on the thread count.
TEST(XsProgram, RunFileOptionsOverrideAndThreadCountDoesNotMatter) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  dir.write("run.toml", "process = [\"W+H\", \"W-H\"]\nsqrts = 8000.0\nmh = \"120:130:3\"\norder = \"LO\"\n[ckm]\nvud = 1.0\n");
  std::string out[2];
  for (int i = 0; i < 2; ++i) {
    const ProgramRun r = xs(dir, std::string("run.toml --order NLO --csv - --threads ") + (i == 0 ? "1" : "7") + " " + kFast, data);
    ASSERT_EQ(r.status, 0) << r.err;
    out[i] = r.out;
  }
  EXPECT_EQ(out[0], out[1]);
  EXPECT_NE(out[0].find("W-H,pp,8000,130,NLO"), std::string::npos) << out[0];
}

// The checks before parsing leave ordinary run files alone: brackets, dots
// and quotes inside strings and comments, lists over several lines, quoted
// keys, multi-line strings and a [ckm] table read as the options would.
TEST(XsProgram, RunFileChecksLeaveOrdinaryFilesAlone) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  std::string masses;
  for (int i = 0; i < 40; ++i) masses += (i ? ", " : "") + std::to_string(120 + i % 2) + ".5";
  dir.write("ok.toml",
            "# a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s [[[[[[[[[[[[[[[[[[[[ {{{{{{{{{{{{{{{{{{\n"
            "\"process\" = [\"ZH\"]  # [a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s]\n"
            "pdf = \"\"\"CT14nlo\"\"\"\n"
            "order = 'LO'\n"
            "mh = [\n  " + masses + ",  # comment ]]]]\n  125.0,\n]\n"
            "csv = \"a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.csv\"\n"
            "precision = 1e-2\n"
            "[ckm]\nvud = 1.0\n");
  const ProgramRun r = xs(dir, "ok.toml --quiet", data);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = read(dir.path() / "a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.csv");
  EXPECT_NE(csv.find("\nZH,pp,13600,121.5,LO,"), std::string::npos) << csv;
  EXPECT_NE(r.out.find("CKM (run file): |Vud| 1,"), std::string::npos) << r.out;
}

// Uncertainties and the distribution in every output form: the JSON valid
// against its schema with the new fields, the CSV columns, the picture drawn,
// the same numbers on one thread; without matplotlib the run stops before
// computing, naming the package.
TEST(XsProgram, UncertaintiesDistributionAndPicture) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--process ZH --sqrts 1960 --collider ppbar --pdf-uncertainty "
                                           "--distribution mvh --bins 200:1000:4 --json out.json --csv out.csv "
                                           "--plot out.png ") + kFast, data);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(follows_schema(dir.path() / "out.json"));
  const std::string json = read(dir.path() / "out.json");
  for (const char* k : {"\"pdf_uncertainty\"", "\"error_type\": \"hessian\"", "\"members\": 57", "\"distribution\"",
                        "\"edges\"", "\"error_nlo\""}) {
    EXPECT_NE(json.find(k), std::string::npos) << k;
  }
  const std::string csv = read(dir.path() / "out.csv");
  EXPECT_NE(csv.find(",pdf_plus_pb,pdf_minus_pb,mvh_low_GeV,mvh_high_GeV,dsigma_lo_pb_per_GeV"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",800,1000,"), std::string::npos) << csv;
  for (const char* k : {"pdf+[%]", "PDF uncertainty: hessian over 57 members", "68.27 % CL", "dsigma/dM(VH)"}) {
    EXPECT_NE(r.out.find(k), std::string::npos) << k;
  }
  EXPECT_GT(fs::file_size(dir.path() / "out.png"), 5000u);
  // The members, the distribution and their errors do not depend on the thread count.
  const ProgramRun one = xs(dir, std::string("--process ZH --sqrts 1960 --collider ppbar --pdf-uncertainty "
                                             "--distribution mvh --bins 200:1000:4 --csv one.csv --threads 1 ") + kFast, data);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(read(dir.path() / "one.csv"), csv);

  // matplotlib hidden: refused before the run, nothing written.
  const ScratchDir bare;
  fs::create_directories(bare.path() / "fake" / "matplotlib");
  bare.write("fake/matplotlib/__init__.py", "raise ImportError('no matplotlib here')\n");
  bare.write("run.sh", "#!/bin/sh\nexec '" RUXA_XS_EXE "' --process ZH --plot a.png --json a.json " +
                           std::string(kFast) + "\n");
  fs::permissions(bare.path() / "run.sh", fs::perms::owner_all);
  RunOptions o;
  o.environment.push_back("LHAPDF_DATA_PATH=" + (data / "lhapdf").string());
  o.environment.push_back("PYTHONPATH=" + (bare.path() / "fake").string());
  const ProgramRun m = run_program_in(bare.path() / "run.sh", bare.path(), o);
  EXPECT_NE(m.status, 0);
  EXPECT_NE(m.err.find("python3-matplotlib"), std::string::npos) << m.err;
  EXPECT_FALSE(fs::exists(bare.path() / "a.png"));
  EXPECT_FALSE(fs::exists(bare.path() / "a.json"));
}

// The alpha_s error from two sets the test writes itself: CT14nlo's central
// member with its alpha_s table scaled down and up by 1 %. The error is half
// the difference of the runs with each set alone, and the total is it and the
// PDF error in quadrature.
TEST(XsProgram, AlphasUncertaintyFromTwoVariedSetsInQuadrature) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const fs::path ct14 = data / "lhapdf" / "CT14nlo";
  const std::string info = read(ct14 / "CT14nlo.info");
  for (const auto& [name, factor] : {std::pair{"AsDown", 0.99}, std::pair{"AsUp", 1.01}, std::pair{"AsNear", 0.9915}}) {
    std::istringstream in(info);
    std::string out, line;
    while (std::getline(in, line)) {
      if (line.rfind("AlphaS_Vals:", 0) == 0 || line.rfind("AlphaS_MZ:", 0) == 0) {
        const bool list = line.rfind("AlphaS_Vals:", 0) == 0;
        std::string text = list ? "AlphaS_Vals: [" : "AlphaS_MZ: ";
        std::string body = line.substr(line.find(':') + 1);
        for (char& ch : body)
          if (ch == '[' || ch == ']' || ch == ',') ch = ' ';
        std::istringstream values(body);
        double v = 0.0;
        bool first = true;
        while (values >> v) {
          text += (first ? "" : ", ") + std::to_string(v * factor);
          first = false;
        }
        line = text + (list ? "]" : "");
      }
      if (line.rfind("NumMembers:", 0) == 0) line = "NumMembers: 1";
      out += line + "\n";
    }
    fs::create_directories(dir.path() / "sets" / name);
    dir.write(std::string("sets/") + name + "/" + name + ".info", out);
    fs::create_symlink(ct14 / "CT14nlo_0000.dat", dir.path() / "sets" / name / (std::string(name) + "_0000.dat"));
  }
  auto sigma = [&](const std::string& args) {
    const ProgramRun r = xs(dir, "--process ZH --pdf-path sets --csv - " + args + " " + kFast, data);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream csv(r.out);
    std::string head, row;
    std::getline(csv, head);
    std::getline(csv, row);
    std::vector<std::string> cells;
    std::string cell;
    for (std::istringstream cs(row); std::getline(cs, cell, ',');) cells.push_back(cell);
    return cells;
  };
  const double down = std::stod(sigma("--pdf AsDown")[8]);
  const double up = std::stod(sigma("--pdf AsUp")[8]);
  EXPECT_GT(up, down);  // more alpha_s, a larger NLO correction
  // columns: ..., sigma_nlo_pb [8], ..., pdf_plus_pb [12], pdf_minus_pb [13], alphas_pb [14]
  const auto both = sigma("--pdf-uncertainty --alphas-uncertainty AsDown,AsUp");
  ASSERT_GE(both.size(), 15u);
  EXPECT_DOUBLE_EQ(std::stod(both[14]), (up - down) / 2.0);
  const ProgramRun j = xs(dir, std::string("--process ZH --pdf-path sets --pdf-uncertainty --alphas-uncertainty AsDown,AsUp "
                                           "--json - ") + kFast, data);
  ASSERT_EQ(j.status, 0) << j.err;
  for (const char* k : {"\"total_uncertainty\"", "\"alphas_uncertainty\"", "\"set\": \"AsDown\"", "\"span\""}) {
    EXPECT_NE(j.out.find(k), std::string::npos) << k;
  }
  const double plus = std::stod(both[12]), as = std::stod(both[14]);
  const auto at = j.out.find("\"total_uncertainty\"");
  const auto nlo = j.out.find("\"plus\": ", j.out.find("\"nlo\"", at));
  EXPECT_NEAR(std::stod(j.out.substr(nlo + 8)), std::sqrt(plus * plus + as * as), 1e-12);
  EXPECT_NE(j.out.find("\"span\": 0.002360436410935987"), std::string::npos);
  // The span used is printed above the table.
  const ProgramRun t = xs(dir, std::string("--process ZH --pdf-path sets --alphas-uncertainty AsDown,AsUp ") + kFast, data);
  EXPECT_NE(t.out.find("span 0.0024"), std::string::npos) << t.out;

  // At NNLO: the members ride on the NNLO integration (member 0 is the NNLO
  // central value to the last digit), the alpha_s error is half the span of
  // the two sets' NNLO values, and both add up in quadrature; the lower orders keep their entries.
  auto json_of = [&](const std::string& args) {
    const ProgramRun r = xs(dir, "--order NNLO --process ZH --pdf-path sets --json - " + args + " " + kFast, data);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out)["results"][0];
  };
  const auto nnlo_central = json_of("");
  const auto nnlo_down = json_of("--pdf AsDown"), nnlo_up = json_of("--pdf AsUp");
  const auto nnlo_both = json_of("--pdf-uncertainty --alphas-uncertainty AsDown,AsUp");
  const auto& pdf_u = nnlo_both["pdf_uncertainty"];
  for (const char* order : {"lo", "nlo", "nnlo"}) EXPECT_TRUE(pdf_u.contains(order)) << order;
  EXPECT_EQ(pdf_u["nnlo"]["central"].get<double>(), nnlo_central["sigma_nnlo"].get<double>());
  EXPECT_EQ(pdf_u["nlo"]["central"].get<double>(), nnlo_central["sigma_nlo"].get<double>());
  EXPECT_GT(pdf_u["nnlo"]["plus"].get<double>(), 0.005 * nnlo_central["sigma_nnlo"].get<double>());
  const auto& as_u = nnlo_both["alphas_uncertainty"]["nnlo"];
  EXPECT_EQ(as_u["down"].get<double>(), nnlo_down["sigma_nnlo"].get<double>());
  EXPECT_EQ(as_u["up"].get<double>(), nnlo_up["sigma_nnlo"].get<double>());
  EXPECT_DOUBLE_EQ(as_u["error"].get<double>(),
                   (nnlo_up["sigma_nnlo"].get<double>() - nnlo_down["sigma_nnlo"].get<double>()) / 2.0);
  const double pp = pdf_u["nnlo"]["plus"].get<double>(), ae = as_u["error"].get<double>();
  EXPECT_NEAR(nnlo_both["total_uncertainty"]["nnlo"]["plus"].get<double>(), std::sqrt(pp * pp + ae * ae), 1e-12);

  // Pairs that give no alpha_s uncertainty, refused before any point, naming both sets.
  const struct {
    const char* pair;
    const char* message;
  } refused[] = {
      {"AsUp,AsDown", "give the lower set first"},
      {"CT14nlo,13100", "both name the set CT14nlo member 0"},
      {"AsNear,AsDown", "of AsNear and 0.1168204993902245 of AsDown span"},
      {"AsDown,AsNear", "below the smallest span 5e-04 of an alpha_s uncertainty"},
      {"CT14nlo,MMHT2014nlo68cl", "CT14nlo and MMHT2014nlo68cl are of different families"},
  };
  for (const auto& c : refused) {
    const ProgramRun w = xs(dir, std::string("--process ZH --pdf-path sets --json w.json --alphas-uncertainty ") + c.pair +
                                     " " + kFast, data);
    EXPECT_EQ(w.status, 2) << c.pair;
    EXPECT_NE(w.err.find(c.message), std::string::npos) << c.pair << "\n" << w.err;
    EXPECT_FALSE(fs::exists(dir.path() / "w.json")) << c.pair;
  }
}

// The files in a folder whose names start with a dot (ruxa-xs's temporaries).
std::vector<std::string> hidden_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && name[0] == '.') out.push_back(name);
  }
  return out;
}

bool valid_json(const std::string& text) { return nlohmann::json::accept(text); }

// The outputs are written through temporaries of their own: a symlink planted
// where a temporary could be is never followed, two runs writing the same
// file end with one complete file, a write that fails keeps the old file and
// leaves no temporary, and a standard output that cannot take the results is
// an error (status 3), not a silent success.
TEST(XsProgram, OutputsAreCompleteFilesOrErrors) {
  RUXA_REQUIRE_PDFDATA(data);
  const std::string run = std::string("--process ZH --order LO ") + kFast;
  {
    // A planted link at the temporary name earlier versions used: the file it points at stays as it was.
    const ScratchDir dir;
    dir.write("victim.txt", "untouched\n");
    fs::create_symlink(dir.path() / "victim.txt", dir.path() / ".out.json.ruxa-xs-tmp");
    const ProgramRun r = xs(dir, run + " --json out.json", data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(dir.path() / "victim.txt"), "untouched\n");
    EXPECT_TRUE(valid_json(read(dir.path() / "out.json")));
    EXPECT_EQ(hidden_files(dir.path()), std::vector<std::string>{".out.json.ruxa-xs-tmp"});
    EXPECT_EQ(fs::status(dir.path() / "out.json").permissions() & fs::perms::others_read, fs::perms::others_read)
        << "an output is made as any new file, not private as a temporary";
  }
  {
    // Four runs at once writing the same JSON and CSV: one complete file of each, nothing left beside them.
    const ScratchDir dir;
    const ProgramRun r = run_script(dir,
                                    "pids=\nfor i in 1 2 3 4; do '" RUXA_XS_EXE "' " + run +
                                        " --mh 12$i --json out.json --csv out.csv > /dev/null & pids=\"$pids $!\"; done\n"
                                        "status=0\nfor p in $pids; do wait $p || status=1; done\nexit $status\n",
                                    data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(valid_json(read(dir.path() / "out.json")));
    EXPECT_EQ(read(dir.path() / "out.csv").find(csv_header_line()), 0u);
    EXPECT_TRUE(hidden_files(dir.path()).empty());
  }
  {
    // A write that fails (the file-size limit, as a full disk): the old file stays, no temporary is left.
    const ScratchDir dir;
    dir.write("out.json", "old\n");
    dir.write("run.sh", "#!/bin/sh\nexec '" RUXA_XS_EXE "' " + run + " --json out.json\n");
    fs::permissions(dir.path() / "run.sh", fs::perms::owner_all);
    RunOptions o;
    o.environment.push_back("LHAPDF_DATA_PATH=" + (data / "lhapdf").string());
    o.file_size_limit = 1000;
    const ProgramRun r = run_program_in(dir.path() / "run.sh", dir.path(), o);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("--json out.json: cannot write the file"), std::string::npos) << r.err;
    EXPECT_EQ(read(dir.path() / "out.json"), "old\n");
    EXPECT_TRUE(hidden_files(dir.path()).empty());
  }
  // Standard output full or closed, for the table and for --json -.
  for (const std::string& args : {run, run + " --json -"}) {
    for (const bool closed : {false, true}) {
      const ScratchDir dir;
      dir.write("run.sh", "#!/bin/sh\nexec '" RUXA_XS_EXE "' " + args + "\n");
      fs::permissions(dir.path() / "run.sh", fs::perms::owner_all);
      RunOptions o;
      o.environment.push_back("LHAPDF_DATA_PATH=" + (data / "lhapdf").string());
      if (closed) o.close_stdout = true;
      else o.stdout_file = "/dev/full";
      const ProgramRun r = run_program_in(dir.path() / "run.sh", dir.path(), o);
      EXPECT_EQ(r.status, 3) << args << (closed ? " closed" : " /dev/full");
      EXPECT_NE(r.err.find("standard output: cannot write the results"), std::string::npos) << r.err;
    }
  }
}

// A precision that is not reached (here the tiny Higgs mass, whose integrand
// the evaluation limit cannot resolve to 1e-3) is said: a warning, converged
// false in the JSON, and with --strict the status 4. A reached one stays quiet.
TEST(XsProgram, APrecisionNotReachedIsSaidAndFailsWithStrict) {
  RUXA_REQUIRE_PDFDATA(data);
  const struct {
    const char* args;
    bool converged;
    int status;
  } cases[] = {
      {"--mh 0.1 --precision 1e-3", false, 0},
      {"--mh 0.1 --precision 1e-3 --strict", false, 4},
      {"--mh 125 --precision 1e-3 --strict", true, 0},
  };
  for (const auto& c : cases) {
    const ScratchDir dir;
    const ProgramRun r = xs(dir, std::string("--process ZH --quiet --json out.json ") + c.args, data);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    const auto j = nlohmann::json::parse(read(dir.path() / "out.json"));
    EXPECT_EQ(j["integrator"]["converged"].get<bool>(), c.converged) << c.args;
    EXPECT_EQ(j["integrator"]["achieved_precision"].get<double>() <= 1e-3, c.converged) << c.args;
    EXPECT_EQ(r.err.find("the precision 0.001 was not reached everywhere") != std::string::npos, !c.converged)
        << c.args << "\n" << r.err;
    EXPECT_EQ(r.out.find("warning: the precision") != std::string::npos, !c.converged) << c.args;
  }
}

// --sqrts takes a list as --mh does: the rows by energy, each the numbers of
// a run at that energy alone; the JSON lists the energies (one energy stays a
// number) and follows the schema; the table's header names them.
TEST(XsProgram, SeveralEnergiesAreTheRunsAtEachEnergy) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun all = xs(dir, std::string("--process W+H,ZH --mh 120,125 --sqrts 13000,14000 --json all.json "
                                             "--csv all.csv ") + kFast, data);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("sqrt(s) = 13000, 14000 GeV"), std::string::npos) << all.out;
  EXPECT_TRUE(follows_schema(dir.path() / "all.json"));
  const auto j = nlohmann::json::parse(read(dir.path() / "all.json"));
  EXPECT_EQ(j["inputs"]["sqrts"], nlohmann::json::array({13000.0, 14000.0}));
  ASSERT_EQ(j["results"].size(), 8u);
  std::string expected = csv_header_line() + "\n";
  for (const char* e : {"13000", "14000"}) {
    const ProgramRun one = xs(dir, std::string("--process W+H,ZH --mh 120,125 --sqrts ") + e + " --json one.json --csv one.csv " + kFast, data);
    ASSERT_EQ(one.status, 0) << one.err;
    const auto k = nlohmann::json::parse(read(dir.path() / "one.json"));
    EXPECT_TRUE(k["inputs"]["sqrts"].is_number());
    const std::string csv = read(dir.path() / "one.csv");
    expected += csv.substr(csv.find('\n') + 1);
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& row = j["results"][(e[1] == '3' ? 0 : 4) + i];
      EXPECT_EQ(row["sqrts"], k["results"][i]["sqrts"]);
      EXPECT_EQ(row["sigma_nlo"], k["results"][i]["sigma_nlo"]);
    }
  }
  EXPECT_EQ(read(dir.path() / "all.csv"), expected);
}

}  // namespace
}  // namespace ruxa::test
