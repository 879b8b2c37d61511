# Configure time, a build whose row names a libc_from_source: Debian builds musl for other
# machines but not for this one, so the build makes it, once per build tree, before das. apt fetches
# the source package of this machine's musl-dev, at that version, and checks it against the
# archive's signed index; dpkg-source unpacks it; Debian's cross compiler for the machine builds it
# into DAS_LIBC_PREFIX, with the headers and libraries that musl-dev has for the other machines.
# Nothing is downloaded from anywhere but the archives this machine takes its packages from.
set(libc_package ${DAS_BUILD_${DAS_BUILD}_LIBC_FROM_SOURCE})
set(what "Building musl for ${CMAKE_SYSTEM_PROCESSOR} from Debian's source")
das_need(DAS_MAKE PROGRAM make PACKAGE make FOR ${what})
das_need(DAS_DPKG_SOURCE PROGRAM dpkg-source PACKAGE dpkg-dev FOR ${what})
das_need(DAS_APT_GET PROGRAM apt-get PACKAGE apt FOR ${what})
# apt must know the source package, at the version of its binary package here: a machine without
# the source lines stops now, saying how to add them, not at the build.
execute_process(COMMAND ${das_tool} debian fetch-source ${libc_package}
  RESULT_VARIABLE failed OUTPUT_VARIABLE dsc ERROR_VARIABLE why
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
if(failed)
  message(FATAL_ERROR "${what} needs its source: ${why}")
endif()

# das links again whenever the library changes.
set_property(TARGET das APPEND PROPERTY LINK_DEPENDS ${DAS_LIBC_PREFIX}/lib/libc.a)

# Build trees that each would build the same musl (CI's, in one run) can share one: DAS_LIBC_SHARED
# names a directory that holds, for this row, a build tree of its own whose das_libc is built, from
# the source at the version apt has now. This build links that one, and builds none, but only where
# the record made when it was built names that .dsc, and the library still has the digest it gives.
if(DAS_LIBC_SHARED)
  set(DAS_LIBC_SOURCE_PACKAGE ${DAS_LIBC_SHARED}/${DAS_BUILD}/libc-source)
  execute_process(COMMAND ${das_tool} libc check --prefix ${DAS_LIBC_PREFIX} --source-package ${DAS_LIBC_SOURCE_PACKAGE}
      --dsc ${dsc}
    RESULT_VARIABLE failed ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "DAS_LIBC_SHARED: ${why}")
  endif()
  return()
endif()

include(ExternalProject)
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(DAS_LIBC_SOURCE_PACKAGE ${PROJECT_BINARY_DIR}/libc-source)
# Configured in its own tree as ./configure, so that no path of this machine enters the library, and
# installed by a relative path, which musl's make rules take whatever blanks the build's path holds.
file(RELATIVE_PATH prefix ${DAS_LIBC_SOURCE_PACKAGE}/source ${DAS_LIBC_PREFIX})
ExternalProject_Add(das_libc
  PREFIX ${PROJECT_BINARY_DIR}/libc-build
  DOWNLOAD_DIR ${DAS_LIBC_SOURCE_PACKAGE}
  SOURCE_DIR ${DAS_LIBC_SOURCE_PACKAGE}/source
  INSTALL_DIR ${DAS_LIBC_PREFIX}
  DOWNLOAD_COMMAND ${das_tool} debian fetch-source ${libc_package} --into ${DAS_LIBC_SOURCE_PACKAGE}
  BUILD_IN_SOURCE ON
  # Only the flags given here: none of the caller's.
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env --unset=CPPFLAGS --unset=LDFLAGS CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR}
    RANLIB=${CMAKE_RANLIB}
    "CFLAGS=-O2 -fstack-protector-strong"
    ./configure --target=${DAS_BUILD_${DAS_BUILD}_MUSL} --prefix=${prefix} --disable-shared --disable-wrapper
  BUILD_COMMAND ${DAS_MAKE} -j${jobs}
  INSTALL_COMMAND ${DAS_MAKE} install
  BUILD_BYPRODUCTS ${DAS_LIBC_PREFIX}/lib/libc.a)
# What was built, from which .dsc, by digest: what a build that shares this tree checks.
ExternalProject_Add_Step(das_libc record
  COMMAND ${das_tool} libc record --prefix ${DAS_LIBC_PREFIX} --source-package ${DAS_LIBC_SOURCE_PACKAGE}
  DEPENDEES install
  BYPRODUCTS ${DAS_LIBC_PREFIX}/libc-record.json)
add_dependencies(das das_libc)
