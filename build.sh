#!/usr/bin/env bash
# Set-up, build and test of Wazelo Maths on Debian 12.
#   ./build.sh run [args]   install what is missing, build a Release, start the program
#   ./build.sh test         install what is missing, build with sanitizers, run every test
#   ./build.sh bench        install what is missing, build a Release with benchmarks, run them
#   ./build.sh fuzz [seconds] [target...]
#                           install clang and libFuzzer too, build the fuzz programs of
#                           tests/fuzz and run each (all when none is named) for the given
#                           time (default 600 s), at most 4 at once; findings go to
#                           build-fuzz/findings/<target>/
#   ./build.sh format       install clang-format, format every C++ source in place (.clang-format)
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
  # What is named and what it depends on, no more: the packages these only
  # recommend (GTK, Ghostscript, fonts, LLVM's development files, systemd)
  # are a third of the download and nothing here uses them.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# WZ_JOBS caps parallel compile and test jobs on a shared machine.
jobs=${WZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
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

# The program as the user builds it: Release, with the system's compiler
# (g++), in its own folder, and nothing else (no tests, benchmarks or fuzz
# programs). A unity build: each library's sources are compiled 16 to a
# unit, so the Qt and standard headers, about half of every source's
# compile, are parsed once a unit instead of once a source (a third of the
# time on two cores). Every source still compiles on its own in the test
# build.
build_release() {
  (
    unset CC CXX
    configure_and_build "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DWZ_BUILD_TESTS=OFF \
      -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
  )
}

# Starts the Release program once, offscreen, on an empty home: a first run
# makes its cache folder (its error log and locks) and then waits for the
# choice of a file, so a program that still runs after its start-up and has
# made that folder has come through it. False, with what it wrote, otherwise.
check_startup() {
  local home status=0
  home=$(mktemp -d)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    timeout -k 5 20 "$root/build-release/WazeloMaths" >"$home/output" 2>&1 || status=$?
  local made=no
  [ -n "$(find "$home/cache" -mindepth 2 -maxdepth 2 -type d 2>/dev/null)" ] && made=yes
  if [ $status -ne 124 ] || [ $made != yes ]; then
    echo "The Release program did not come through its start-up (exit status $status, cache folder made: $made):"
    cat "$home/output"
    rm -rf "$home"
    return 1
  fi
  echo "The Release program came through its start-up."
  rm -rf "$home"
}

case "$mode" in
  run)
    install_missing
    build_release
    exec "$root/build-release/WazeloMaths" "$@"
    ;;
  test)
    packages+=(python3-dateutil) # the recurrence tests compare with dateutil's rrule
    # The end-to-end test drives the real program under a virtual X server.
    packages+=(xvfb xdotool imagemagick)
    # The power-cut test records the file calls of a worker with strace.
    packages+=(strace)
    # The end tests quit the program under moved clocks with libfaketime.
    packages+=(faketime)
    # The sanitizer build compiles with clang: with ASan and UBSan it compiles
    # a unit in well under half the time g++ takes, so a run on two cores
    # stays short (the program's own build, ./build.sh run, stays g++). It
    # compiles the libraries and the program without the precompiled header,
    # which makes every such source's own compile the check that it includes
    # what it uses (compile_alone then checks the headers alone; the test
    # programs have a precompiled header of their own), and with line tables
    # only, which is all the sanitizers' reports need. lld links the large
    # test programs.
    # llvm-14 has the symbolizer the sanitizers name functions with, which
    # the leak check's suppressions are matched against.
    packages+=(clang libclang-rt-14-dev lld llvm-14)
    # The format test holds the sources to .clang-format.
    packages+=(clang-format)
    install_missing
    export CC=clang CXX=clang++
    # A folder configured with another compiler is configured afresh.
    if [ -f "$root/build-test/CMakeCache.txt" ] &&
      ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' "$root/build-test/CMakeCache.txt"; then
      rm -rf "$root/build-test/CMakeCache.txt" "$root/build-test/CMakeFiles"
    fi
    start=$(date +%s)
    configure_and_build "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DWZ_SANITIZE=ON -DWZ_BUILD_TESTS=ON \
      -DWZ_USE_PCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
    built=$(date +%s)
    # Leak checking stays on; tests/lsan.supp lists the Qt plugin leaks we
    # cannot fix, each with its reason.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    status=0
    # The README's first command too: the program built with g++ as
    # ./build.sh run builds it (code only g++ refuses, or only g++
    # miscompiles, shows here), started once. It builds while the tests
    # run, at the lowest priority: many tests wait on servers, child
    # processes and the X server, and the build takes the cores they leave
    # idle without slowing the tests that compute.
    release_log="$root/build-release/build.log"
    mkdir -p "$root/build-release"
    (
      renice -n 19 -p $BASHPID >/dev/null
      build_release
    ) >"$release_log" 2>&1 &
    release_pid=$!
    ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" --timeout 300 || status=$?
    done_at=$(date +%s)
    release_status=0
    wait $release_pid || release_status=$?
    cat "$release_log"
    [ $release_status -eq 0 ] || status=$release_status
    [ -x "$root/build-release/WazeloMaths" ] && { check_startup || status=$?; }
    release_at=$(date +%s)
    echo "Build time: $((built - start)) s, test time: $((done_at - built)) s," \
      "Release build and start: $((release_at - done_at)) s after the tests"
    exit $status
    ;;
  bench)
    install_missing
    configure_and_build "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DWZ_BUILD_BENCH=ON -DWZ_BUILD_TESTS=OFF
    for b in "$root"/build-bench/bench/*; do
      [ -f "$b" ] && [ -x "$b" ] || continue
      echo "== $(basename "$b")"
      "$b" "$@"
    done
    ;;
  fuzz)
    seconds=${1:-600}
    [ $# -gt 0 ] && shift
    targets=("$@")
    [ ${#targets[@]} -eq 0 ] && targets=(document object date_text date_stored config cmdline repeat_rule dateset_entry objectspec query specfile script
      script_reading)
    packages+=(clang libclang-rt-14-dev llvm-14)
    install_missing
    export CC=clang CXX=clang++
    dir="$root/build-fuzz"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DWZ_FUZZ=ON -DWZ_BUILD_TESTS=OFF >/dev/null
    cmake --build "$dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"
    export ASAN_OPTIONS="detect_leaks=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # One worker process each (-fork=1) that goes on after a finding, so one
    # fault found often does not hide the others; every finding is kept.
    run_one() {
      local t=$1 work="$dir/work/$1" found="$dir/findings/$1" len=8192
      # The languages' texts reach their parsers' and compilers' bounds only
      # at tens of KB (a pattern of 20 000 nested groups is 40 KB).
      case $t in objectspec | query | specfile | script) len=65536 ;; esac
      mkdir -p "$work" "$found"
      local seeds=("$root/tests/fuzz/corpus/$t")
      for extra in reproducers pending; do
        [ -d "$root/tests/fuzz/$extra/$t" ] && seeds+=("$root/tests/fuzz/$extra/$t")
      done
      "$dir/fuzz/fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -timeout=20 \
        -rss_limit_mb=2048 -max_len="$len" -max_total_time="$seconds" -artifact_prefix="$found/" \
        "$work" "${seeds[@]}" >"$dir/work/$t.log" 2>&1 || true
      echo "== $t: $(grep -E '^#[0-9]+' "$dir/work/$t.log" | tail -1)"
      echo "   findings: $(find "$found" -type f | wc -l) in $found"
    }
    running=0
    for t in "${targets[@]}"; do
      run_one "$t" &
      running=$((running + 1))
      if [ $running -ge 4 ]; then wait -n; running=$((running - 1)); fi
    done
    wait
    ;;
  format)
    packages+=(clang-format)
    install_missing
    git -C "$root" ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format -i --style=file
    ;;
  *)
    echo "usage: $0 run [program arguments] | test | bench [benchmark arguments] | fuzz [seconds] [target...] | format" >&2
    exit 2
    ;;
esac
