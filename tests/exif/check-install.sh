#!/usr/bin/env bash
# Installs PlEXIF from a build tree into a private prefix and builds a tiny client against it,
# once through find_package(PlEXIF) and once through pkg-config; then the C interface test as a
# C program against the installed PlExifC.h, and the installed Python module from the prefix
# alone.
# usage: check-install.sh BUILD_DIR WORK_DIR "EXTRA CXX FLAGS" [PYTHON_SITE_PACKAGES]
set -euo pipefail
build=$1
work=$2
flags=${3:-}
site=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" --component PlEXIF >/dev/null
test -f "$prefix/include/PlExif.h"
test -f "$prefix/include/PlExifC.h"
lib=$(find "$prefix" -name 'libPlEXIF.so*' -type f | head -n1)
pc=$(find "$prefix" -name PlEXIF.pc)
config=$(find "$prefix" -name PlEXIFConfig.cmake)
test -n "$lib" && test -n "$pc" && test -n "$config"

echo "== find_package"
cmake -S "$here/client" -B "$work/client" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/client" >/dev/null
"$work/client/plexif_client"

echo "== pkg-config"
export PKG_CONFIG_PATH=$(dirname "$pc")
# shellcheck disable=SC2046,SC2086
g++ -std=c++17 $flags "$here/client/main.cpp" $(pkg-config --cflags --libs PlEXIF) \
  -Wl,-rpath,"$(dirname "$lib")" -o "$work/pc_client"
"$work/pc_client"

echo "== C interface from C"
# shellcheck disable=SC2046,SC2086
gcc -std=c99 -pedantic-errors -Wall -Wextra -Werror $flags "$here/PlExifCTest.c" \
  $(pkg-config --cflags --libs PlEXIF) -Wl,-rpath,"$(dirname "$lib")" -o "$work/c_client"
LSAN_OPTIONS=suppressions=$here/lsan.supp "$work/c_client" "$work/c-files"

if [ -n "$site" ]; then
  echo "== Python module"
  case $site in /*) ;; *) site=$prefix/$site ;; esac
  test -f "$site/plexif/__init__.py" && test -f "$site/plexif/_library.py"
  # The installed module finds the installed library by itself: moved with its prefix, and
  # with nothing of the build tree on the path.
  mv "$prefix" "$work/moved"
  site=${site/#$prefix/$work/moved}
  preload=
  if [ -n "$flags" ]; then preload=$(gcc -print-file-name=libasan.so); fi
  (cd "$work" && env -u PYTHONPATH -u PLEXIF_LIBRARY PYTHONDONTWRITEBYTECODE=1 \
     LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 PYTHONPATH="$site" python3 -c '
import plexif, sys
assert plexif.__file__.startswith(sys.argv[1]), plexif.__file__
exif = plexif.Exif()
exif["Make"] = "Maker"
assert exif["Make"] == "Maker" and len(exif) == 1
print("plexif from", plexif.__file__)
' "$site")
fi
