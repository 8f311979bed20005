// What the ruxa-xs program tests read back from a run: a file's bytes, and
// whether a JSON output validates against the program's schema (Debian's
// python3-jsonschema). The test target defines RUXA_PYTHON and RUXA_XS_SCHEMA.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ruxa::test {

inline std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool follows_schema(const std::filesystem::path& file) {
  const std::string check = std::string(RUXA_PYTHON) +
                            " -c \"import json,jsonschema,sys; jsonschema.validate(json.load(open(sys.argv[1])), "
                            "json.load(open(sys.argv[2])))\" '" + file.string() + "' '" + RUXA_XS_SCHEMA + "'";
  return std::system(check.c_str()) == 0;
}

}  // namespace ruxa::test
