#!/usr/bin/env bash
# Builds the QCDLoop 2.1.0 library (one-loop scalar integrals, used by the
# g g -> Z H channel) from the vendored source archive and installs it into
# .cache/qcdloop/prefix of the checkout, where CMake looks for it by default
# (cmake/FindQCDLoop.cmake). Called by scripts/setup.sh.
# Usage: scripts/build-qcdloop.sh [prefix]   (default: .cache/qcdloop/prefix)
# Besides the library's own installation (headers, libqcdloop.so) it puts the
# compiled objects into lib/libqcdloop.a, without the library's C/Fortran
# wrapper (wrapper.cc): that file holds global integral objects whose
# construction, when the shared library is loaded, prints QCDLoop's banner on
# standard output before main() starts. The project links the archive.
# Skips the build when the prefix already holds this version. Needs cmake and
# g++ only; always built with g++ (the library relies on GCC's quadruple
# precision literals), which clang builds of the project link as well.
# Environment: RUXA_VENDOR_DIR (folder of the archive, default ../shared/vendor),
# JOBS (parallel jobs, default the number of cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
prefix="${1:-.cache/qcdloop/prefix}"
case "$prefix" in /*) ;; *) prefix="$root/$prefix" ;; esac
version=2.1.0
archive="${RUXA_VENDOR_DIR:-$root/../shared/vendor}/qcdloop-$version.tar.gz"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ "$jobs" -gt 8 ]; then jobs=8; fi
stamp="$prefix/share/ruxa-qcdloop-version"
layout="$version static archive without wrapper"

installed() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$layout" ] &&
    [ -e "$prefix/include/qcdloop/qcdloop.h" ] && [ -e "$prefix/lib/libqcdloop.a" ]
}
if installed; then
  echo "QCDLoop $version already installed in $prefix"
  exit 0
fi
if [ ! -f "$archive" ]; then
  echo "build-qcdloop.sh: no source archive $archive (set RUXA_VENDOR_DIR to its folder," \
       "or configure with -DRUXA_QCDLOOP_PREFIX=<an installed QCDLoop>)" >&2
  exit 1
fi
for tool in cmake g++; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-qcdloop.sh: '$tool' not found (apt-get install cmake g++)" >&2
    exit 1
  fi
done

# Two scripts may set up the same checkout at once: one builds, the other waits.
mkdir -p "$(dirname "$prefix")"
exec 9>"$(dirname "$prefix")/.lock"
flock 9
if installed; then
  echo "QCDLoop $version already installed in $prefix"
  exit 0
fi
# The library's CMake writes its config.h into the source tree: unpack a scratch copy.
scratch="$(dirname "$prefix")/src"
rm -rf "$scratch" "$prefix"
mkdir -p "$scratch"
tar xzf "$archive" -C "$scratch"
cmake -S "$scratch/qcdloop-$version" -B "$scratch/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
cmake --build "$scratch/build" -j "$jobs"
cmake --install "$scratch/build"
objects=()
while IFS= read -r o; do objects+=("$o"); done < <(find "$scratch/build" -name '*.cc.o' ! -name 'wrapper.cc.o' | sort)
if [ "${#objects[@]}" -lt 8 ]; then
  echo "build-qcdloop.sh: expected the library's object files under $scratch/build, found ${#objects[@]}" >&2
  exit 1
fi
rm -f "$prefix/lib/libqcdloop.a"
ar crs "$prefix/lib/libqcdloop.a" "${objects[@]}"
mkdir -p "$(dirname "$stamp")"
echo "$layout" >"$stamp"
rm -rf "$scratch"
echo "QCDLoop $version installed in $prefix"
