#!/usr/bin/env bash
# Builds the LHAPDF 6.5.3 library from the vendored source archive and installs
# it into a folder of the build tree, for a build with -DRUXA_LHAPDF=ON.
# Usage: scripts/build-lhapdf.sh [prefix]   (default: build-lhapdf/prefix)
# Prints nothing but the build log; the last line is the prefix. Skips the
# build when <prefix>/bin/lhapdf-config already reports 6.5.3.
# Needs Debian's autoconf automake libtool g++ make.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
prefix="${1:-build-lhapdf/prefix}"
case "$prefix" in /*) ;; *) prefix="$root/$prefix" ;; esac
version=6.5.3
archive="${RUXA_VENDOR_DIR:-$root/../shared/vendor}/LHAPDF-$version.tar.gz"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ "$jobs" -gt 8 ]; then jobs=8; fi

if [ -x "$prefix/bin/lhapdf-config" ] && [ "$("$prefix/bin/lhapdf-config" --version)" = "$version" ] &&
   [ -e "$prefix/include/LHAPDF/LHAPDF.h" ]; then
  echo "LHAPDF $version already installed in $prefix"
  echo "$prefix"
  exit 0
fi
if [ ! -f "$archive" ]; then
  echo "build-lhapdf.sh: no source archive $archive (set RUXA_VENDOR_DIR to its folder)" >&2
  exit 1
fi
for tool in autoreconf libtoolize make g++; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-lhapdf.sh: '$tool' not found (apt-get install autoconf automake libtool g++ make)" >&2
    exit 1
  fi
done

# The source tree is read-only: unpack a scratch copy beside the prefix.
scratch="$(dirname "$prefix")/src"
rm -rf "$scratch"
mkdir -p "$scratch"
tar xzf "$archive" -C "$scratch"
cd "$scratch/LHAPDF-$version"
autoreconf -fi
./configure --prefix="$prefix" --disable-python
make -j"$jobs"
make install
"$prefix/bin/lhapdf-config" --version
echo "$prefix"
