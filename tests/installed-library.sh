#!/usr/bin/env bash
# The library as a program outside the build gets it: the build installed
# into a temporary prefix, the example in examples/library built against it
# once through its CMake package and once with pkg-config --static alone,
# and each one's answer for the screenshot exactly veltrask-find --json's.
#   tests/installed-library.sh SOURCE-DIR BUILD-DIR VELTRASK-FIND CMAKE GENERATOR CXX
set -euo pipefail
source_dir=$1 build_dir=$2 find_program=$3 cmake=$4 generator=$5 cxx=$6

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
example="$source_dir/examples/library"
screenshot="$source_dir/examples/screenshot.png"

fail() {
  echo "installed-library: $*" >&2
  exit 1
}
# run_logged LOG COMMAND...: quiet unless the command fails.
run_logged() {
  local log="$1"
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "failed: $*"; }
}

run_logged "$scratch/install.log" "$cmake" --install "$build_dir" --prefix "$prefix"

# Through the CMake package, the one just installed.
run_logged "$scratch/configure.log" "$cmake" -S "$example" -B "$scratch/with-cmake" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix"
package_dir=$(sed -n 's/^veltrask_DIR:PATH=//p' "$scratch/with-cmake/CMakeCache.txt")
[[ "$package_dir" == "$prefix"/* ]] || fail "find_package found veltrask in ${package_dir:-no folder}, not in $prefix"
run_logged "$scratch/build.log" "$cmake" --build "$scratch/with-cmake"

# With pkg-config alone, the compiler called directly.
pc_file=$(find "$prefix" -name veltrask.pc)
[ -n "$pc_file" ] || fail "no veltrask.pc installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc_file")
cflags=$(pkg-config --cflags veltrask)
libs=$(pkg-config --static --libs veltrask)
[[ "$cflags" == *"$prefix"* ]] || fail "veltrask.pc's Cflags are not in $prefix: $cflags"
# The flags are words without spaces: the prefix is mktemp's.
# shellcheck disable=SC2086
run_logged "$scratch/pkg-config.log" "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror $cflags \
  "$example/json-answers.cpp" -o "$scratch/with-pkg-config" $libs

expected=$("$find_program" --json "$screenshot") || fail "veltrask-find --json $screenshot exits with $?"
grep -qF '"kind":"read"' <<<"$expected" || fail "veltrask-find does not read the screenshot's list: $expected"
grep -qF '"grfids":["4D470101","4D470102","44440111","12345678","52455001","434F0101","00000042"]' <<<"$expected" ||
  fail "veltrask-find does not give the screenshot's 7 GRFIDs: $expected"
for program in "$scratch/with-cmake/json-answers" "$scratch/with-pkg-config"; do
  rc=0
  output=$("$program" "$screenshot") || rc=$?
  [ "$rc" -eq 0 ] || fail "${program#"$scratch"/} exits with $rc"
  [ "$output" = "$expected" ] || fail "${program#"$scratch"/} answers otherwise than veltrask-find:
  $output
  $expected"
done
echo "installed-library: built through the CMake package and pkg-config, both answer as veltrask-find --json"
