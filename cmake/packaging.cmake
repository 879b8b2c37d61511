# Configure time, the top of a package build (DAS_PACKAGE), once the builds that go into packages
# are configured (CMakeLists.txt): the release is the release tool's step (release/das-release
# package), once every one of those builds is built. It reads what the tool's configure step wrote of
# the release, release.json, and makes from each build's staged install every package its row names,
# with its bill of materials; the image of the builds whose row says image; the source tarball; and
# SHA256SUMS and the provenance over all of them. Here CMake only finds what the tool will run.
include(${PROJECT_SOURCE_DIR}/cmake/need.cmake)
das_need(DAS_BUILDAH PROGRAM buildah PACKAGE buildah FOR "The container image")
das_need(DAS_RPMBUILD PROGRAM rpmbuild PACKAGE rpm FOR "The RPMs")
das_need(DAS_ZIP PROGRAM zip PACKAGE zip FOR "The Windows zip")
foreach(program dpkg-deb tar gzip)
  string(MAKE_C_IDENTIFIER "DAS_${program}" variable)
  string(TOUPPER ${variable} variable)
  find_program(${variable} ${program} REQUIRED)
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
