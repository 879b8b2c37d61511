# Configure time, the top of a package build (DAS_PACKAGE), once the builds that go into packages
# are configured (CMakeLists.txt): the release is the release tool's step (release/das-release
# package), once every one of those builds is built. It reads what the tool's configure step wrote of
# the release, release.json, and makes from each build's staged install every package its row names,
# with its bill of materials; the image of the builds whose row says image; the source tarball; and
# SHA256SUMS and the provenance over all of them. Here CMake only finds what the tool will run.
# The programs, as the tool lists them (release/das-release programs): each program, its Debian
# package and what it writes.
include(${PROJECT_SOURCE_DIR}/cmake/need.cmake)
execute_process(COMMAND ${das_tool} programs OUTPUT_VARIABLE das_programs COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" das_programs "${das_programs}")
foreach(das_line IN LISTS das_programs)
  if(das_line)
    string(REPLACE "\t" ";" das_line "${das_line}")
    list(GET das_line 0 das_program)
    list(GET das_line 1 das_package)
    list(GET das_line 2 das_what)
    string(MAKE_C_IDENTIFIER "DAS_PROGRAM_${das_program}" das_variable)
    das_need(${das_variable} PROGRAM ${das_program} PACKAGE ${das_package} FOR "${das_what}")
  endif()
endforeach()
set(das_packaged "")
foreach(name IN LISTS DAS_BUILDS)
  if(DAS_BUILD_${name}_PACKAGES)
    list(APPEND das_packaged das_${name})
  endif()
endforeach()
add_custom_target(das_release ALL
  COMMAND ${das_tool} package --release ${PROJECT_BINARY_DIR}/release.json --config ${das_other_config}
    --cmake ${CMAKE_COMMAND}
  DEPENDS ${das_tool_sources}
  VERBATIM)
add_dependencies(das_release ${das_packaged})
