# Helpers shared by every library, test and benchmark target.

set(WZ_QT_LIBS Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::NetworkAuth Qt5::Script)
set(WZ_PCH_HEADERS
  <algorithm> <cstdio> <cstring> <functional> <iostream> <map> <memory>
  <set> <sstream> <string> <utility> <vector>
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)

# Compiles Qt resource files into sources. The generated files are large data
# arrays that gain nothing from the precompiled header, and a target made only
# of them would have no source to build the header with.
function(wz_resource_sources out)
  set(generated "")
  if(ARGN)
    qt5_add_resources(generated ${ARGN})
    set_source_files_properties(${generated} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(${out} ${generated} PARENT_SCOPE)
endfunction()

function(wz_use_pch target)
  if(WZ_USE_PCH)
    target_precompile_headers(${target} PRIVATE ${WZ_PCH_HEADERS})
  endif()
endfunction()

# wz_library(NAME [DIR dir]): a static library of every source below the folder.
# Sources are globbed so that adding a class needs no build-file edit.
function(wz_library name)
  cmake_parse_arguments(ARG "" "DIR" "" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS "${ARG_DIR}/*.qrc")
  wz_resource_sources(resource_sources ${resources})
  list(APPEND sources ${resource_sources})
  if(NOT sources)
    # An empty library still needs one translation unit.
    set(sources "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${WZ_QT_LIBS})
  wz_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY WZ_ALL_LIBRARIES ${name})
endfunction()

# Links every framework library whole-archive: error codes and object classes
# register themselves from static initialisers, which a plain static link
# would drop for any object file nothing else refers to.
function(wz_link_framework target)
  get_property(libs GLOBAL PROPERTY WZ_ALL_LIBRARIES)
  foreach(lib IN LISTS libs)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${WZ_QT_LIBS} Threads::Threads)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

find_package(Threads REQUIRED)
