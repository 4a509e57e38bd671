# The sources of one folder compile without the precompiled header, and
# every header compiles on its own: what the precompiled header happens to
# bring must not stand in for an include that a file is missing.
#   cmake -DCOMMANDS=<build>/compile_commands.json -DCOMPILER=<c++ compiler>
#         -DSOURCE_DIR=<repo> -DFOLDER=<folder below the repo> [-DHEADERS_ONLY=ON]
#         -P cmake/compile_alone.cmake
#
# Every .cpp below the folder is checked with its own command from the
# compile database, the compiler replaced by COMPILER, without the
# precompiled header, the sanitizers, the output and the warnings, with
# -fsyntax-only. A header is checked on its own (included into an empty
# unit with the command of a source beside it) unless its own .cpp
# includes it first, which checks it alone already. COMPILER is clang++
# when it is installed, so that the code g++ accepts and clang refuses
# (the fuzz programs are built with clang) is found too. HEADERS_ONLY
# leaves the sources out, for a build that compiled them with that
# compiler and without the precompiled header already.

cmake_minimum_required(VERSION 3.25)

if(NOT COMMANDS OR NOT COMPILER OR NOT SOURCE_DIR OR NOT FOLDER)
  message(FATAL_ERROR "usage: cmake -DCOMMANDS=<compile_commands.json> -DCOMPILER=<c++> "
                      "-DSOURCE_DIR=<repo> -DFOLDER=<folder> -P compile_alone.cmake")
endif()

set(root "${SOURCE_DIR}/${FOLDER}/")

# The compile database as CMake writes it: one "command" line, then one
# "file" line, per unit. A source built by two targets keeps the first.
file(STRINGS "${COMMANDS}" lines REGEX "^  \"(command|file)\": \"")
set(command "")
set(sources "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  \"command\": \"(.*)\",?$")
    set(command "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  \"file\": \"(.*)\",?$")
    set(file "${CMAKE_MATCH_1}")
    string(FIND "${file}" "${root}" at)
    if(at EQUAL 0 AND NOT DEFINED "command_${file}")
      set("command_${file}" "${command}")
      list(APPEND sources "${file}")
    endif()
  endif()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "${COMMANDS} holds no source below ${FOLDER}")
endif()

# The arguments of a unit's command that are kept: JSON escapes undone,
# split as the shell would, and without the compiler, the precompiled
# header, sanitizer, output, dependency and warning options, and the source.
function(kept_arguments file out)
  set(text "${command_${file}}")
  string(REPLACE "\\\\" "<backslash>" text "${text}")
  string(REPLACE "\\\"" "\"" text "${text}")
  string(REPLACE "<backslash>" "\\" text "${text}")
  # clang's precompiled header comes as "-Xclang -include-pch -Xclang <pch>
  # -Xclang -include -Xclang <header>": each pair goes whole.
  string(REGEX REPLACE "-Xclang +-include(-pch)? +-Xclang +[^ ]+" "" text "${text}")
  separate_arguments(words UNIX_COMMAND "${text}")
  list(POP_FRONT words)
  set(kept "")
  set(skip FALSE)
  foreach(word IN LISTS words)
    if(skip)
      set(skip FALSE)
    elseif(word MATCHES "^-(o|c|include|MF|MT|MQ)$")
      set(skip TRUE)
    elseif(NOT word MATCHES "^-(f(no-)?sanitize|W|MD$|MMD$)" AND NOT word STREQUAL file)
      list(APPEND kept "${word}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

set(failed "")
set(checked 0)
# check(name arguments...): runs COMPILER with the arguments, -w and
# -fsyntax-only; a failure is kept with the compiler's messages.
function(check name)
  execute_process(COMMAND "${COMPILER}" ${ARGN} -w -fsyntax-only
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  math(EXPR count "${checked} + 1")
  set(checked ${count} PARENT_SCOPE)
  if(NOT result EQUAL 0)
    message("---- ${name} does not compile on its own:\n${output}")
    set(failed ${failed} "${name}" PARENT_SCOPE)
  endif()
endfunction()

if(NOT HEADERS_ONLY)
  foreach(file IN LISTS sources)
    kept_arguments("${file}" arguments)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    check("${name}" ${arguments} "${file}")
  endforeach()
endif()

file(GLOB_RECURSE headers "${root}*.h")
foreach(header IN LISTS headers)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${header}")
  string(REGEX REPLACE "\\.h$" ".cpp" own "${header}")
  if(DEFINED "command_${own}")
    file(STRINGS "${own}" first REGEX "^#include" LIMIT_COUNT 1)
    if(first STREQUAL "#include \"${name}\"")
      continue()
    endif()
    set(unit "${own}")
  else()
    # A source in the same folder, else any below FOLDER.
    get_filename_component(dir "${header}" DIRECTORY)
    set(unit "")
    foreach(file IN LISTS sources)
      get_filename_component(fileDir "${file}" DIRECTORY)
      if(fileDir STREQUAL dir)
        set(unit "${file}")
        break()
      endif()
    endforeach()
    if(NOT unit)
      list(GET sources 0 unit)
    endif()
  endif()
  kept_arguments("${unit}" arguments)
  check("${name}" ${arguments} -x c++ -include "${header}" /dev/null)
endforeach()

list(LENGTH failed nfailed)
if(nfailed GREATER 0)
  list(JOIN failed "\n  " list)
  message(FATAL_ERROR "${nfailed} of ${checked} units below ${FOLDER} do not compile on their own "
                      "with ${COMPILER}:\n  ${list}")
endif()
message(STATUS "${checked} units below ${FOLDER} compile on their own with ${COMPILER}")
