# One CTest test per GoogleTest suite of a test program.
#
# Each test process starts the sanitizer runtime and the widget application,
# which costs more than most single tests; running a suite's tests in one
# process keeps a run on two cores short while a failure still names its
# suite (and GoogleTest's output in the log names the test).
#
#   wz_add_test_suites(<target> PREFIX <name prefix> [FILTER <-negative:patterns>]
#                      [TIMEOUT <seconds>]
#                      [EACH <suite> EACH_TIMEOUT <seconds> EACH_LABEL <label>])
#
# The suites are listed when ctest starts (the program is asked for its
# tests with --gtest_list_tests, again only after it was rebuilt or its
# registration changed), so a new test needs no new configure. FILTER leaves tests out of every suite, as
# --gtest_filter's negative part does (e.g. tests registered on their own).
# EACH names a suite whose tests are long enough to run one a process: each
# of its tests is a CTest test of its own (named <prefix><suite>.<test>),
# with its own timeout and label, so a new case of it is run without being
# listed anywhere.

# When included by ctest (CTEST_SUITES_PROGRAM set): lists the suites of
# the program and writes their add_test lines to CTEST_SUITES_FILE.
if(DEFINED CTEST_SUITES_PROGRAM)
  # Listing creates the widget application too, whose leaks are not the
  # tests': no leak check while listing (ctest's own environment is the
  # tests' one, so it is put back).
  set(asan_options "$ENV{ASAN_OPTIONS}")
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  execute_process(COMMAND "${CTEST_SUITES_PROGRAM}" --gtest_list_tests "--gtest_filter=*${CTEST_SUITES_FILTER}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  set(ENV{ASAN_OPTIONS} "${asan_options}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CTEST_SUITES_PROGRAM} did not list its tests (${result}):\n${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # The including scope is ctest's, shared by every program's list.
  set(suite "")
  set(in_each FALSE)
  set(suites "")
  set(each "")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(in_each FALSE)
      if(suite STREQUAL "${CTEST_SUITES_EACH}")
        set(in_each TRUE)
      else()
        set(count_${suite} 0)
        list(APPEND suites "${suite}")
      endif()
    elseif(line MATCHES "^  ([^ ]+)")
      if(in_each)
        list(APPEND each "${CMAKE_MATCH_1}")
      elseif(suite)
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()
  include("${CMAKE_CURRENT_LIST_DIR}/testcosts.cmake")
  foreach(case IN LISTS each)
    set(name "${CTEST_SUITES_PREFIX}${CTEST_SUITES_EACH}.${case}")
    wz_test_cost(cost "${name}" 1000)
    string(APPEND script
      "add_test([==[${name}]==] [==[${CTEST_SUITES_PROGRAM}]==] [==[--gtest_filter=${CTEST_SUITES_EACH}.${case}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${CTEST_SUITES_EACH_TIMEOUT} LABELS ${CTEST_SUITES_EACH_LABEL} COST ${cost} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  endforeach()
  foreach(suite IN LISTS suites)
    set(name "${CTEST_SUITES_PREFIX}${suite}")
    # A suite's measured seconds; a new one costs its number of tests.
    wz_test_cost(cost "${name}" ${count_${suite}})
    string(APPEND script
      "add_test([==[${name}]==] [==[${CTEST_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*${CTEST_SUITES_FILTER}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${CTEST_SUITES_TIMEOUT} COST ${cost})\n")
  endforeach()
  file(WRITE "${CTEST_SUITES_FILE}" "${script}")
  return()
endif()

function(wz_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;FILTER;TIMEOUT;EACH;EACH_TIMEOUT;EACH_LABEL" "")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include}" CONTENT
"set(CTEST_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(CTEST_SUITES_FILE [==[${listed}]==])
if(EXISTS \"\${CTEST_SUITES_PROGRAM}\")
  if(NOT EXISTS \"\${CTEST_SUITES_FILE}\" OR \"\${CTEST_SUITES_PROGRAM}\" IS_NEWER_THAN \"\${CTEST_SUITES_FILE}\"
     OR [==[${include}]==] IS_NEWER_THAN \"\${CTEST_SUITES_FILE}\")
    set(CTEST_SUITES_PREFIX [==[${arg_PREFIX}]==])
    set(CTEST_SUITES_FILTER [==[${arg_FILTER}]==])
    set(CTEST_SUITES_TIMEOUT ${arg_TIMEOUT})
    set(CTEST_SUITES_EACH [==[${arg_EACH}]==])
    set(CTEST_SUITES_EACH_TIMEOUT ${arg_EACH_TIMEOUT})
    set(CTEST_SUITES_EACH_LABEL [==[${arg_EACH_LABEL}]==])
    include([==[${CMAKE_SOURCE_DIR}/cmake/testsuites.cmake]==])
  endif()
  include(\"\${CTEST_SUITES_FILE}\")
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
