#!/usr/bin/env bash
# Set-up, build and test of Wazelo Maths on Debian 12.
#   ./build.sh run [args]   install what is missing, build a Release, start the program
#   ./build.sh test         install what is missing, build with sanitizers, run every test
#   ./build.sh bench        install what is missing, build a Release with benchmarks, run them
set -euo pipefail

cd "$(dirname "$0")"
root=$(pwd)
mode=${1:-}
[ $# -gt 0 ] && shift

packages=(
  cmake ninja-build g++ ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5networkauth5-dev qtscript5-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)
# ccache: share hits between clones (paths are made relative to the clone) and
# accept precompiled headers.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_NOHASHDIR=1

configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "$mode" in
  run)
    install_missing
    configure_and_build "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DWZ_BUILD_TESTS=OFF
    exec "$root/build-release/WazeloMaths" "$@"
    ;;
  test)
    install_missing
    start=$(date +%s)
    configure_and_build "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DWZ_SANITIZE=ON -DWZ_BUILD_TESTS=ON
    built=$(date +%s)
    # Leak checking stays on; tests/lsan.supp lists the Qt plugin leaks we
    # cannot fix, each with its reason.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    status=0
    ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" --timeout 300 || status=$?
    done_at=$(date +%s)
    echo "Build time: $((built - start)) s, test time: $((done_at - built)) s"
    exit $status
    ;;
  bench)
    install_missing
    configure_and_build "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DWZ_BUILD_BENCH=ON -DWZ_BUILD_TESTS=OFF
    for b in "$root"/build-bench/bench/*; do
      [ -x "$b" ] && { echo "== $(basename "$b")"; "$b" "$@"; }
    done
    ;;
  *)
    echo "usage: $0 run [program arguments] | test | bench [benchmark arguments]" >&2
    exit 2
    ;;
esac
