// The report "ruxa.out": a header that repeats the main settings, then one
// block per grid point of the scan, fixed to the column.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruxa {

// A double in exactly 25 columns: fixed form with 17 significant digits for
// magnitudes in [0.1, 1e17) and zero, exponent form with 18 significant digits
// otherwise; "NaN", "Infinity", "-Infinity" right-aligned.
std::string format_real(double value);

// An integer right-aligned in 11 columns.
std::string format_integer(std::int32_t value);

// One record: a leading blank, then its items separated by one blank; a record
// without items is an empty line. Each record ends with a line feed.
using ReportItem = std::variant<std::string_view, std::int32_t, double>;
std::string format_record(const std::vector<ReportItem>& items);

struct HeaderValues {
  std::int32_t iproc = 1;
  std::int32_t ngroup = 1;
  std::int32_t nset = 1;
  double ecm = 0.0;
  std::int32_t loop = 2;
  double lambda5 = 0.0;
};

// The values of one grid point, as the driver formed them.
struct BlockValues {
  std::int32_t isusy = 0;
  std::int32_t ihiggs = 2;
  std::int32_t loop = 2;
  double amh = 0.0;     // kernel Higgs mass
  double ama = 0.0;     // scan (pseudoscalar) mass of MSSM runs
  double tgbeta = 0.0;
  double gv2 = 1.0;
  double scalefac = 0.0;
  double kqq = 0.0, dkqq = 0.0;
  double kgq = 0.0, dkgq = 0.0;
  double ktot = 0.0, dktot = 0.0;
  double siglo = 0.0, dsiglo = 0.0;
  double signlo = 0.0, dsignlo = 0.0;
};

std::string format_header(const HeaderValues& h);
std::string format_block(const BlockValues& b);

// The report file. It is written under a temporary name beside the final one
// and takes the name "ruxa.out" when the first block is complete (or when a run
// without blocks ends normally), so that a run that fails before its first
// block leaves an existing report untouched. Every write is flushed and checked;
// a failure cuts the file back to its last complete block and throws IoError.
// A folder in the report's place is an IoError of the constructor.
class ReportFile {
 public:
  explicit ReportFile(std::filesystem::path final_path);
  ~ReportFile();  // removes the temporary file if the report never got its name
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  void write_header(const HeaderValues& h);
  void write_block(const BlockValues& b);
  // Normal end of the run: gives a report without blocks its name and closes it.
  void finish();

 private:
  void write(std::string_view text);
  void publish();

  std::filesystem::path final_path_;
  std::filesystem::path temp_path_;
  int fd_ = -1;
  bool published_ = false;
  std::size_t complete_bytes_ = 0;  // end of the header or of the last complete block
};

}  // namespace ruxa
