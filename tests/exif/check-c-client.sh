#!/usr/bin/env bash
# A C client of the installed PlEXIF.dll, as another compiler's user would build one: installs
# PlEXIF from the win32 build tree into a private prefix, compiles the C interface test with
# MinGW's C compiler against the installed PlExifC.h and links it against PlEXIF.dll itself (no
# import library, no .def file: the undecorated __cdecl names are all it needs), then runs it
# under Wine with a work folder whose files have non-ASCII names.
# usage: check-c-client.sh BUILD_DIR WORK_DIR C_COMPILER
set -euo pipefail
build=$1
work=$2
cc=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" --component PlEXIF >/dev/null
header=$prefix/include/PlExifC.h
dll=$prefix/bin/PlEXIF.dll
test -f "$header" && test -f "$dll"

"$cc" -std=c99 -pedantic-errors -Wall -Wextra -Werror -I"$prefix/include" \
  "$here/PlExifCTest.c" "$dll" -static-libgcc -o "$work/PlExifCTest.exe"
cp "$dll" "$work/"

# The client imports the C names from PlEXIF.dll by name, and nothing else beyond Windows.
imports=$(i686-w64-mingw32-objdump -p "$work/PlExifCTest.exe")
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$imports" | grep -viE '^(kernel32|msvcrt)\.dll$' || true)
if [ "$dlls" != "PlEXIF.dll" ]; then
  echo "unexpected DLL imports: $dlls" >&2
  exit 1
fi
grep -q 'plexif_list_tags' <<<"$imports"

"$here/../support/wine-run" "$work/PlExifCTest.exe" "Z:$work/files"
