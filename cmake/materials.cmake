# Configure time, a build of cmake/builds.json in a package build: what goes into das, for its
# packages' fields and bills of materials and the release's provenance. das is linked with a map,
# which the release tool reads after the link, with the compiler's dependency files and this
# machine's package database, into built-from-<config>.json.
include(${PROJECT_SOURCE_DIR}/cmake/need.cmake)
das_need(DAS_DPKG_QUERY PROGRAM dpkg-query PACKAGE dpkg FOR "The packages' bills of materials")
set(map ${PROJECT_BINARY_DIR}/das-$<CONFIG>.map)
# A C library this build made from a Debian source package is named by that package.
set(built_here "")
if(DAS_LIBC_SOURCE_PACKAGE)
  set(built_here --built-here ${DAS_LIBC_PREFIX} --source-package ${DAS_LIBC_SOURCE_PACKAGE})
endif()
# The linker runs in the build tree: the map is named from there, so that no character of the
# tree's path (a $, which make would take for its own) reaches the link's command line.
target_link_options(das PRIVATE "LINKER:-Map=das-$<CONFIG>.map")
add_custom_command(OUTPUT built-from-$<CONFIG>.json
  COMMAND ${das_tool} built-from --map ${map} --out built-from-$<CONFIG>.json --compiler ${CMAKE_CXX_COMPILER}
    --linker ${CMAKE_LINKER} --cmake ${CMAKE_COMMAND} --platform ${DAS_BUILD_${DAS_BUILD}_IMAGE}
    "--depfile;$<JOIN:$<TARGET_OBJECTS:das>,.d$<SEMICOLON>--depfile$<SEMICOLON>>.d"
    ${built_here}
  DEPENDS das ${das_tool_sources}
  COMMAND_EXPAND_LISTS VERBATIM)
add_custom_target(das_built_from ALL DEPENDS built-from-$<CONFIG>.json)
