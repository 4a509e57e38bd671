# The release's date and year, shown by About: those of the commit the
# sources were set up from (a release is made from one), else, without git,
# of the day the build was set up (SOURCE_DATE_EPOCH when it is set). Only
# app/main/appmaths.cpp gets them, as WZ_RELEASE_DATE ("15-Dec-2026") and
# WZ_RELEASE_YEAR ("2026"), in every folder that compiles it.
set(WZ_RELEASE_DATE "")
find_program(WZ_GIT_FOR_DATE git)
if(WZ_GIT_FOR_DATE AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C TZ=UTC
            "${WZ_GIT_FOR_DATE}" log -1 --format=%cd --date=format-local:%d-%b-%Y
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    OUTPUT_VARIABLE WZ_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed OR NOT WZ_RELEASE_DATE MATCHES "^[0-9][0-9]-[A-Z][a-z][a-z]-[0-9][0-9][0-9][0-9]$")
    set(WZ_RELEASE_DATE "")
  endif()
endif()
if(NOT WZ_RELEASE_DATE)
  string(TIMESTAMP WZ_RELEASE_DATE "%d-%b-%Y" UTC)
endif()
string(REGEX MATCH "[0-9][0-9][0-9][0-9]$" WZ_RELEASE_YEAR "${WZ_RELEASE_DATE}")

function(wz_release_date)
  set(dirs "${CMAKE_SOURCE_DIR}/app")
  foreach(dir tests bench)
    get_property(known DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
    if("${CMAKE_SOURCE_DIR}/${dir}" IN_LIST known)
      list(APPEND dirs "${CMAKE_SOURCE_DIR}/${dir}")
    endif()
  endforeach()
  set_source_files_properties("${CMAKE_SOURCE_DIR}/app/main/appmaths.cpp" DIRECTORY ${dirs}
    PROPERTIES COMPILE_DEFINITIONS "WZ_RELEASE_DATE=\"${WZ_RELEASE_DATE}\";WZ_RELEASE_YEAR=\"${WZ_RELEASE_YEAR}\"")
endfunction()
