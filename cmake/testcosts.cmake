# What each test costs, so that ctest starts the long ones first.
#
# ctest starts the tests of highest COST first. On a clean clone it has no
# times of its own yet, and a long test started last runs alone at the end
# while the other cores idle. tests/testcosts.txt lists the seconds each
# test took in one run of ./build.sh test; a test it does not name (a new
# one) costs what its caller gives as the default.
#
#   wz_test_cost(<out-var> <test name> <default>)
#
# Included by the configure step and by ctest when it lists the suites of a
# test program (cmake/testsuites.cmake), so both read one table.

set(WZ_TEST_COSTS_FILE "${CMAKE_CURRENT_LIST_DIR}/../tests/testcosts.txt")

function(wz_test_cost out name fallback)
  get_property(read GLOBAL PROPERTY WZ_TEST_COSTS_READ)
  if(NOT read)
    file(STRINGS "${WZ_TEST_COSTS_FILE}" lines REGEX "^[^#].* [0-9]+$")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^(.*) ([0-9]+)$" matched "${line}")
      set_property(GLOBAL PROPERTY "WZ_TEST_COST:${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endforeach()
    set_property(GLOBAL PROPERTY WZ_TEST_COSTS_READ TRUE)
  endif()
  get_property(cost GLOBAL PROPERTY "WZ_TEST_COST:${name}")
  if("${cost}" STREQUAL "")
    set(cost "${fallback}")
  endif()
  set(${out} "${cost}" PARENT_SCOPE)
endfunction()
