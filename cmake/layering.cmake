# The layering test: every framework include in the libraries follows the
# layers that the libraries' CMake files declare.
#   cmake -DSOURCE_DIR=<repo> -DDECLARED=<build>/layering-declared.cmake -P cmake/layering.cmake
#
# A file in library A may write #include "B/..." when
#   - B is A itself,
#   - B is in A's DEPENDS (and B comes before A in the library order), or
#   - the header is in A's VALUE_TYPES, the written list of upward edges;
# and #include <QtX/...> only for a Qt module X in A's QT. A folder rule
# (wz_folder_rule) narrows this for the files below one folder: none of
# its libraries and none of its Qt modules, whether written <QtX/QFoo> or
# as the bare class header <QFoo>. Anything else is reported with its file,
# and the script fails.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT DECLARED)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repo> -DDECLARED=<layering-declared.cmake> -P layering.cmake")
endif()
include("${DECLARED}")

set(faults "")

# Declared dependencies go downward only; the order of WZ_LIBRARIES is the
# order of the layers.
foreach(lib IN LISTS WZ_LIBRARIES)
  list(FIND WZ_LIBRARIES ${lib} own_rank)
  foreach(dep IN LISTS WZ_DEPENDS_${lib})
    list(FIND WZ_LIBRARIES ${dep} dep_rank)
    if(dep_rank EQUAL -1)
      list(APPEND faults "${lib}/CMakeLists.txt: depends on ${dep}, which is no framework library")
    elseif(NOT dep_rank LESS own_rank)
      list(APPEND faults "${lib}/CMakeLists.txt: depends on ${dep}, which is not below it")
    endif()
  endforeach()
endforeach()

set(scanned 0)
foreach(lib IN LISTS WZ_LIBRARIES)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${lib}/*.h" "${SOURCE_DIR}/${lib}/*.cpp")
  foreach(relative IN LISTS files)
    if(relative MATCHES "^app/main/")
      continue()  # the program entry, no library
    endif()
    math(EXPR scanned "${scanned} + 1")
    # Only the include lines: whole source lines would not survive as CMake
    # list items (a ';' splits them, an unmatched '[' joins them).
    file(STRINGS "${SOURCE_DIR}/${relative}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(rules "")
    foreach(rule IN LISTS WZ_FOLDER_RULES)
      string(FIND "${relative}" "${rule}/" at)
      if(at EQUAL 0)
        list(APPEND rules "${rule}")
      endif()
    endforeach()
    foreach(rule IN LISTS rules)
      foreach(line IN LISTS includes)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"((Lib[A-Za-z0-9_]*|app)/[^\"]*)\"")
          if(CMAKE_MATCH_2 IN_LIST WZ_FOLDER_NO_LIBRARIES_${rule})
            list(APPEND faults "${relative}: ${rule} includes ${CMAKE_MATCH_1}, but no file below ${rule} may include ${CMAKE_MATCH_2}")
          endif()
        elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(Qt([A-Za-z]+)/)?([A-Za-z0-9_]+)>")
          set(written "${CMAKE_MATCH_1}${CMAKE_MATCH_3}")
          set(prefixModule "${CMAKE_MATCH_2}")
          set(className "${CMAKE_MATCH_3}")
          foreach(module IN LISTS WZ_FOLDER_NO_QT_${rule})
            set(hit FALSE)
            if(prefixModule STREQUAL module)
              set(hit TRUE)
            elseif(NOT prefixModule)
              foreach(dir IN LISTS WZ_QT_HEADERS_${module})
                if(EXISTS "${dir}/${className}")
                  set(hit TRUE)
                endif()
              endforeach()
            endif()
            if(hit)
              list(APPEND faults "${relative}: ${rule} includes the Qt${module} header <${written}>, but no file below ${rule} may use Qt${module}")
            endif()
          endforeach()
        endif()
      endforeach()
    endforeach()
    foreach(line IN LISTS includes)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"((Lib[A-Za-z0-9_]*|app)/[^\"]*)\"")
        set(header "${CMAKE_MATCH_1}")
        set(target "${CMAKE_MATCH_2}")
        if(target STREQUAL lib OR target IN_LIST WZ_DEPENDS_${lib} OR header IN_LIST WZ_VALUE_TYPES_${lib})
          continue()
        endif()
        list(APPEND faults "${relative}: ${lib} includes ${header}, an edge to ${target} that is neither declared nor listed")
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<Qt([A-Za-z]+)/")
        set(module "${CMAKE_MATCH_1}")
        if(NOT module IN_LIST WZ_QT_${lib})
          list(APPEND faults "${relative}: ${lib} includes a Qt${module} header but does not declare QT ${module}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(scanned EQUAL 0)
  message(FATAL_ERROR "layering: no library sources found below ${SOURCE_DIR}")
endif()
if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " listing "${faults}")
  message(FATAL_ERROR "layering: ${count} edge(s) against the layers (CONTRIBUTING.md has the table):\n  ${listing}")
endif()
message(STATUS "layering: ${scanned} files follow the layers")
