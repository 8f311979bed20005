// ruxa-xs as a user runs it: help and version, every bad input (one table),
// the JSON schema, the CSV header, the run file and thread-count independence.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"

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

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the JSON file validates against ruxa-xs's schema (Debian's python3-jsonschema).
bool follows_schema(const fs::path& json) {
  const std::string check = std::string(RUXA_PYTHON) +
                            " -c \"import json,jsonschema,sys; jsonschema.validate(json.load(open(sys.argv[1])), "
                            "json.load(open(sys.argv[2])))\" '" + json.string() + "' '" + RUXA_XS_SCHEMA + "'";
  return std::system(check.c_str()) == 0;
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
                        "default: W+H,W-H,ZH", "default: 13600", "default: CT14nlo", "default: dynamic",
                        "default: 1e-4", "default: adaptive", "GeV"}) {
    EXPECT_NE(h.out.find(o), std::string::npos) << o;
  }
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
  };
  for (const auto& c : cases) {
    const ScratchDir dir;
    dir.write("run.toml", "process = [\"ZH\"]\nsqrts = \"high\"\n");
    dir.write("bad.toml", "process = [\"ZH\"\n");
    dir.write("ckm.toml", "[ckm]\nvtb = 1.0\n");
    dir.write("ckm2.toml", "[ckm]\nvud = 1.0\n");
    dir.write("old.json", "kept\n");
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
  for (const char* k : {"at NNLO QCD", "sigma_NNLO[pb]", "NNLO/NLO", "loop-induced g g -> Z H", "top-quark loop"}) {
    EXPECT_NE(r.out.find(k), std::string::npos) << k << "\n" << r.out;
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
  EXPECT_EQ(line, csv_header_line() + ",sigma_nnlo_pb");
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
  for (const auto& [name, factor] : {std::pair{"AsDown", 0.99}, std::pair{"AsUp", 1.01}}) {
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
  // the sets in the wrong order are refused
  const ProgramRun w = xs(dir, std::string("--process ZH --pdf-path sets --alphas-uncertainty AsUp,AsDown ") + kFast, data);
  EXPECT_NE(w.status, 0);
  EXPECT_NE(w.err.find("give the lower set first"), std::string::npos) << w.err;
}

}  // namespace
}  // namespace ruxa::test
