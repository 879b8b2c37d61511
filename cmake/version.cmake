# Configure time, every build: the release tool (release/das-release configure) writes, from
# cmake/project.json and docs/changelog, what a build installs or compiles of them, each text quoted for its
# language: the manual page (das.1, dated by the newest entry of docs/changelog, which must be for
# this version: a package build stops while the two differ, any other build only warns) and, for
# Windows, das.exe's resource script (das.rc); for a build of cmake/builds.json in a package build,
# what its packages need to know of it (das-build.json); and at the top of a package build, what the
# release is (release.json), which the tool's later steps, signing and CI read.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  docs/changelog docs/das.1.in src/das.rc.in LICENSE cmake/builds.json cmake/project.json)
file(GLOB das_tool_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/release/das_release/*.py
  ${PROJECT_SOURCE_DIR}/release/das_release/kinds/*.py)
# Each text is one argument, whatever it holds (a ; or a leading -), never a list.
set(das_options "")
if(WIN32)
  list(APPEND das_options --rc ${das_manifest})
endif()
if(DAS_PACKAGE AND DAS_BUILD)
  list(APPEND das_options --build ${DAS_BUILD} --static ${DAS_STATIC} --readelf ${CMAKE_READELF})
elseif(DAS_PACKAGE AND NOT CMAKE_CROSSCOMPILING)
  list(APPEND das_options --release ${DAS_PACKAGE_DIR})
endif()
execute_process(COMMAND ${das_tool} configure "--source=${PROJECT_SOURCE_DIR}" "--binary=${PROJECT_BINARY_DIR}"
    ${das_options}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The release tool refused this configuration, for the reason it gave above")
endif()
