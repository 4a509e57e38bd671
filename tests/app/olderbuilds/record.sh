#!/usr/bin/env bash
# Makes a fixture of SharedPractice.EarlierBuild* (tests/app/test_mathsdb_copies.cpp)
# again: the copies an earlier build's sessions leave in an exchange with
# this build on one shared folder, one a round (zed-NN.zavozar), kept in the
# folder named after the earlier build. The test runs the exchange itself,
# this build's hosts in its own process and the earlier build's sessions
# through that build's copies driver, and records the copies they leave:
#
#   record.sh APP_TESTS EARLIER_DRIVER BUILD
#
# APP_TESTS is this build's appTests (build-test/tests/appTests), BUILD the
# earlier build's commit (364350e, 4494657) and EARLIER_DRIVER its copies
# driver, built in a worktree of its own:
#   git worktree add --detach ../old-364350e 364350e
#   cmake -S ../old-364350e -B ../old-364350e/build-old -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release -DWZ_BUILD_TESTS=ON
#   cmake --build ../old-364350e/build-old --target copiesdriver
# The clocks are the test's own, so that the test replays the same
# exchange: this build's hosts make the same objects at the same stamps.
# Make the fixtures again when this build's sessions change what they write
# (the test then fails on an exchange that no longer holds together).
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 APP_TESTS EARLIER_DRIVER BUILD" >&2
  exit 2
fi
tests=$(realpath "$1")
driver=$(realpath "$2")
build=$3
# The earlier build's driver keeps its application objects to the end.
WZTEST_EARLIER_BUILD="$build" WZTEST_EARLIER_DRIVER="$driver" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
  "$tests" --gtest_filter="SharedPractice.EarlierBuild${build}*" && status=0 || status=$?
ls "$(dirname "$0")/$build"
# A recording that failed part-way is no fixture.
exit "$status"
