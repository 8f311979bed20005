#!/usr/bin/env bash
# Installs the Debian packages that building and testing ruxa need, when they
# are missing. Run as root (it calls apt-get); as another user it lists what
# to install and stops. Called by scripts/run-example.sh and scripts/test.sh.
# Usage: scripts/setup.sh [--ci]   (--ci also installs what CI's sanitizer,
#                                   fuzzing and thread-sanitizer jobs need)
set -euo pipefail
packages=(
  cmake g++ make pkg-config            # tool chain (CMake >= 3.25)
  libgtest-dev libgmock-dev            # GoogleTest, GoogleMock
  libbenchmark-dev                     # Google Benchmark (bench/)
  libtbb-dev                           # ruxa-xs: its points on several threads
  libyaml-cpp-dev                      # LHAPDF .info and lhapdf.conf files
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev   # ruxa-xs: options, JSON, run files
  libcubature-dev libgsl-dev libboost-dev              # ruxa-xs: deterministic integration
  python3 python3-jsonschema           # JSON Schema test of ruxa-xs output
  python3-matplotlib python3-numpy     # ruxa-xs --plot and its test
  bc                                   # timing scripts
)
if [[ "${1:-}" == "--ci" ]]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14   # sanitizers, libFuzzer, ThreadSanitizer
             libomp-14-dev                        # clang's OpenMP runtime with Archer (ThreadSanitizer)
             autoconf automake libtool)            # building the LHAPDF library from source
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then exit 0; fi
if [[ "$(id -u)" -ne 0 ]]; then
  echo "setup.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup.sh: install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "setup.sh: installing ${missing[*]}"
apt-get update -qq
apt-get install -y --no-install-recommends "${missing[@]}"
