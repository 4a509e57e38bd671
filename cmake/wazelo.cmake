# Helpers shared by every library, test and benchmark target.

# LibCore, LibObject and LibDate are one foundation layer in three folders:
# LibCore is built on the date and identifier value types of the other two,
# which are built on LibCore. The three are one link unit: a higher library
# that uses any of them links all three. LibCore itself does not link the
# other two, as a cycle of static libraries would be named twice on a
# whole-archive link line.
set(WZ_FOUNDATION LibCore LibObject LibDate)

set(WZ_PCH_STD_HEADERS
  <algorithm> <cstdio> <cstring> <functional> <iostream> <map> <memory>
  <set> <sstream> <string> <utility> <vector>)
# QtCore only: a library that links no more than QtCore must compile without
# the headers of any other Qt module.
set(WZ_PCH_QTCORE_HEADERS
  <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>)

# Compiles Qt resource files into sources. The generated files are large data
# arrays that gain nothing from the precompiled header, and a target made only
# of them would have no source to build the header with. Nor do they gain from
# a unity build, which could not take two of them: each defines the same
# file-local initialiser.
function(wz_resource_sources out)
  set(generated "")
  if(ARGN)
    qt5_add_resources(generated ${ARGN})
    set_source_files_properties(${generated} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  set(${out} ${generated} PARENT_SCOPE)
endfunction()

# wz_use_pch(target [QT]): the standard headers, and with QT QtCore's.
function(wz_use_pch target)
  if(NOT WZ_USE_PCH)
    return()
  endif()
  set(headers ${WZ_PCH_STD_HEADERS})
  if("QT" IN_LIST ARGN)
    list(APPEND headers ${WZ_PCH_QTCORE_HEADERS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# wz_library(NAME [DIR dir] [SOURCES file...] [DEPENDS library...]
#            [VALUE_TYPES header...] [QT module...])
# A static library of every source below its folder (or of SOURCES), linked
# with what it declares and nothing else:
#   DEPENDS      framework libraries whose headers it may include, all lower
#                in WZ_LIBRARIES;
#   VALUE_TYPES  single headers of a library above it in the same layer, the
#                only upward includes allowed (see the layering test);
#   QT           the Qt modules it uses (Core, Gui, Widgets...).
# Sources are globbed so that adding a class needs no build-file edit.
function(wz_library name)
  cmake_parse_arguments(ARG "" "DIR" "SOURCES;DEPENDS;VALUE_TYPES;QT" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS "${ARG_DIR}/*.qrc")
    wz_resource_sources(resource_sources ${resources})
    list(APPEND sources ${resource_sources})
  endif()
  set(has_sources TRUE)
  if(NOT sources)
    # An empty library still needs one translation unit.
    set(sources "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    set(has_sources FALSE)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")

  set(in_foundation FALSE)
  if(name IN_LIST WZ_FOUNDATION)
    set(in_foundation TRUE)
  endif()
  set(links "")
  foreach(dep IN LISTS ARG_DEPENDS)
    if(dep IN_LIST WZ_FOUNDATION AND NOT in_foundation)
      list(APPEND links ${WZ_FOUNDATION})
    else()
      list(APPEND links ${dep})
    endif()
  endforeach()
  foreach(module IN LISTS ARG_QT)
    list(APPEND links Qt5::${module})
  endforeach()
  list(REMOVE_DUPLICATES links)
  if(links)
    target_link_libraries(${name} PUBLIC ${links})
  endif()
  if(has_sources AND ARG_QT)
    wz_use_pch(${name} QT)
  elseif(has_sources)
    wz_use_pch(${name})
  endif()

  # Read back by the layering test (cmake/layering.cmake).
  set_target_properties(${name} PROPERTIES
    WZ_DEPENDS "${ARG_DEPENDS}" WZ_VALUE_TYPES "${ARG_VALUE_TYPES}" WZ_QT "${ARG_QT}")
  set_property(GLOBAL APPEND PROPERTY WZ_ALL_LIBRARIES ${name})
endfunction()

# wz_folder_rule(<folder> [NO_LIBRARIES library...] [NO_QT module...])
# A folder of a library (written from the repository root) that must stay
# clear of some of what its library may use: it includes no header of the
# named libraries and none of the named Qt modules, in the <QtX/...> form or
# as a bare class header (<QWidget>) of that module. Checked by the layering
# test.
function(wz_folder_rule folder)
  cmake_parse_arguments(ARG "" "" "NO_LIBRARIES;NO_QT" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY WZ_FOLDER_RULES "${folder}")
  set_property(GLOBAL PROPERTY WZ_FOLDER_NO_LIBRARIES_${folder} "${ARG_NO_LIBRARIES}")
  set_property(GLOBAL PROPERTY WZ_FOLDER_NO_QT_${folder} "${ARG_NO_QT}")
endfunction()

# Writes what every library declares to file, for the layering test.
function(wz_write_layering file)
  get_property(libs GLOBAL PROPERTY WZ_ALL_LIBRARIES)
  set(text "# Generated by wz_write_layering: what each library declares.\n")
  string(APPEND text "set(WZ_LIBRARIES \"${libs}\")\n")
  foreach(lib IN LISTS libs)
    foreach(what DEPENDS VALUE_TYPES QT)
      get_target_property(value ${lib} WZ_${what})
      string(APPEND text "set(WZ_${what}_${lib} \"${value}\")\n")
    endforeach()
  endforeach()
  # Folder rules, with the header folder of every Qt module they name, so
  # that a bare class header can be told apart by module.
  get_property(rules GLOBAL PROPERTY WZ_FOLDER_RULES)
  string(APPEND text "set(WZ_FOLDER_RULES \"${rules}\")\n")
  set(modules "")
  foreach(rule IN LISTS rules)
    get_property(noLibs GLOBAL PROPERTY WZ_FOLDER_NO_LIBRARIES_${rule})
    get_property(noQt GLOBAL PROPERTY WZ_FOLDER_NO_QT_${rule})
    string(APPEND text "set(WZ_FOLDER_NO_LIBRARIES_${rule} \"${noLibs}\")\n")
    string(APPEND text "set(WZ_FOLDER_NO_QT_${rule} \"${noQt}\")\n")
    list(APPEND modules ${noQt})
  endforeach()
  list(REMOVE_DUPLICATES modules)
  foreach(module IN LISTS modules)
    set(headerDirs "")
    get_target_property(dirs Qt5::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS dirs)
      if(dir MATCHES "/Qt${module}/?$")
        list(APPEND headerDirs "${dir}")
      endif()
    endforeach()
    string(APPEND text "set(WZ_QT_HEADERS_${module} \"${headerDirs}\")\n")
  endforeach()
  file(GENERATE OUTPUT "${file}" CONTENT "${text}")
endfunction()

# Links every framework library whole-archive: error codes, object classes
# and the GUI's hooks into the core register themselves from static
# initialisers, which a plain static link would drop for any object file
# nothing else refers to.
function(wz_link_framework target)
  get_property(libs GLOBAL PROPERTY WZ_ALL_LIBRARIES)
  wz_link_whole(${target} ${libs})
  target_link_libraries(${target} PRIVATE Threads::Threads)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

# wz_link_whole(target library...): links the libraries, given lowest first,
# whole-archive, also where another library brings one in as its dependency.
# They are named highest first so that each one's own dependencies follow it
# and none is named twice (twice whole would define everything twice).
function(wz_link_whole target)
  set(libs ${ARGN})
  list(REVERSE libs)
  foreach(lib IN LISTS libs)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

find_package(Threads REQUIRED)

# Link options that shorten the dynamic loader's work at start-up, each used
# only where the toolchain takes it: a program linked with it must also start
# (a linker can accept packed relative relocations that the C library on the
# machine cannot apply).
#   -z pack-relative-relocs  the relative relocations as a bitmap (RELR)
#                            instead of 24 bytes each: fewer pages to read;
#   -O1, --hash-style=gnu    a tighter symbol hash table, looked up faster;
#   --as-needed              no shared library the program does not use;
#   --gc-sections            no section nothing refers to (static
#                            initialisers are kept: .init_array is a root).
include(CheckCXXSourceRuns)
function(wz_startup_link_options)
  foreach(flag -Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed -Wl,-z,pack-relative-relocs -Wl,--gc-sections)
    string(MAKE_C_IDENTIFIER "WZ_LINK${flag}" var)
    # A linker that only warns about an option it does not know (lld 14 and
    # -z pack-relative-relocs) does not count as taking it.
    set(CMAKE_REQUIRED_LINK_OPTIONS ${flag} -Wl,--fatal-warnings)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_runs("#include <string>\nstatic std::string s(\"x\");\nint main() { return s.size() == 1 ? 0 : 1; }"
                          ${var})
    if(${var})
      add_link_options(${flag})
    endif()
  endforeach()
endfunction()
