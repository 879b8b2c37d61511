# Configure time, every build: how das is installed.
#
#   Windows        das.exe, the README and the licence, side by side (the zip's contents)
#   anything else  bin/das, share/man/man1/das.1 and the licence under share/doc/das (a musl
#                  tarball's contents, and what `cmake --install` puts under a prefix)
#
# A build of cmake/builds.json in a package build (DAS_PACKAGE) also has what each kind of package
# its row names installs of its own, as components that only the release tool installs (deb and
# rpm, each with the program, component program), from the page and changelog compressed here.
# Elsewhere `cpack` makes a plain tarball of the same files, for the BSDs and macOS.

# The directories an install makes are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  install(TARGETS das RUNTIME DESTINATION . COMPONENT program)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS das RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${PROJECT_BINARY_DIR}/das.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(DAS_PACKAGE AND DAS_BUILD AND NOT WIN32)
  find_program(DAS_GZIP gzip REQUIRED)
  # Compressed without a name or time in the header, so the same page gives the same bytes.
  foreach(source ${PROJECT_BINARY_DIR}/das.1 ${PROJECT_SOURCE_DIR}/docs/changelog)
    cmake_path(GET source FILENAME file)
    add_custom_command(OUTPUT ${file}.gz
      COMMAND /bin/sh -c [["$0" -9n <"$1" >"$2"]] ${DAS_GZIP} ${source} ${file}.gz
      DEPENDS ${source} VERBATIM)
  endforeach()
  add_custom_target(das_docs ALL DEPENDS das.1.gz changelog.gz)
endif()
# What the Debian package and the RPM install of their own, as components of their names (each
# with the component program): the page compressed; for Debian, the licence as its copyright file
# beside the changelog and, for a static das, lintian's override; for RPM, the licence under
# /usr/share/licenses.
if(DAS_PACKAGE AND DAS_BUILD)
  if("deb" IN_LIST DAS_BUILD_${DAS_BUILD}_PACKAGES)
    install(FILES ${PROJECT_BINARY_DIR}/das.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT deb EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright COMPONENT deb EXCLUDE_FROM_ALL)
    if(DAS_STATIC)
      install(FILES cmake/package/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
              RENAME das COMPONENT deb EXCLUDE_FROM_ALL)
    endif()
  endif()
  if("rpm" IN_LIST DAS_BUILD_${DAS_BUILD}_PACKAGES)
    install(FILES ${PROJECT_BINARY_DIR}/das.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT rpm EXCLUDE_FROM_ALL)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/das COMPONENT rpm EXCLUDE_FROM_ALL)
  endif()
elseif(NOT DAS_PACKAGE)
  # A plain tarball of what an install holds, named after the system and processor it is for:
  # das-VERSION-freebsd-aarch64.tar.gz, -macos-arm64, -linux-x86_64.
  string(TOLOWER ${CMAKE_SYSTEM_NAME} system)
  string(REPLACE darwin macos system ${system})
  set(CPACK_PACKAGE_FILE_NAME das-${PROJECT_VERSION}-${system}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_SOURCE_GENERATOR "")
  include(CPack)
endif()
