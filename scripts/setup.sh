#!/usr/bin/env bash
# Installs the Debian packages that building and testing ruxa need, when they
# are missing. Run as root (it calls apt-get); as another user it lists what
# to install and stops. Then builds the QCDLoop library of the g g -> Z H
# channel from ../shared/vendor into .cache/qcdloop/prefix when it is not
# there yet (scripts/build-qcdloop.sh; CMake finds it there by itself).
# Called by scripts/run-example.sh and scripts/test.sh.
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
  libfastjet-dev                       # anti-kT jets of the fiducial analysis (kernel/vhdiff)
  python3 python3-jsonschema           # JSON Schema test of ruxa-xs output
  python3-matplotlib python3-numpy     # ruxa-xs --plot and its test
  pybind11-dev python3-dev python3-pytest   # the Python module ruxa and its tests
  bc                                   # timing scripts
  libopenmpi-dev openmpi-bin           # the optional MPI build (RUXA_MPI=ON)
  libhepmc3-dev                        # ruxa-xs --events: weighted events as HepMC3 files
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
if [[ ${#missing[@]} -ne 0 ]]; then
  if [[ "$(id -u)" -ne 0 ]]; then
    echo "setup.sh: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup.sh: install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  echo "setup.sh: installing ${missing[*]}"
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# QCDLoop (one-loop integrals of g g -> Z H): no Debian package, built from the
# vendored archive once per checkout. Quiet when it works; the log otherwise.
# Without the archive the build still configures where QCDLoop is installed
# (RUXA_QCDLOOP_PREFIX, or the system), and fails with a clear message if not.
root="$(cd "$(dirname "$0")/.." && pwd)"
qcdloop_prefix="$root/.cache/qcdloop/prefix"
if [[ ! -f "$qcdloop_prefix/share/ruxa-qcdloop-version" || ! -f "$qcdloop_prefix/lib/libqcdloop.a" ]]; then
  archive="${RUXA_VENDOR_DIR:-$root/../shared/vendor}/qcdloop-2.1.0.tar.gz"
  if [[ -f "$archive" ]]; then
    mkdir -p "$root/.cache/qcdloop"
    log="$root/.cache/qcdloop/build.log"
    echo "setup.sh: building QCDLoop 2.1.0 into $qcdloop_prefix" >&2
    if ! "$root/scripts/build-qcdloop.sh" "$qcdloop_prefix" >"$log" 2>&1; then
      cat "$log" >&2
      echo "setup.sh: building QCDLoop failed (log: $log)" >&2
      exit 1
    fi
  else
    echo "setup.sh: no QCDLoop archive $archive; the build needs an installed QCDLoop 2.x" \
         "(-DRUXA_QCDLOOP_PREFIX=...) or -DRUXA_GGZH=OFF" >&2
  fi
fi
