# Included first by every toolchain file: the row of cmake/builds.json of the build named DAS_BUILD
# (the top project passes it; by hand, -DDAS_BUILD=<name>) gives the system, the processor as
# uname -m names it, whether das links statically, and, for the toolchain file, row_<field> for each
# field of the row.
include(${CMAKE_CURRENT_LIST_DIR}/../need.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../builds.cmake)
if(NOT DAS_BUILD IN_LIST DAS_BUILDS)
  string(JOIN ", " names ${DAS_BUILDS})
  message(FATAL_ERROR "DAS_BUILD: name the build this toolchain file is for, one of: ${names}")
endif()
# try_compile's projects read this file again: they are told the build too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAS_BUILD)
foreach(field IN LISTS DAS_BUILD_FIELDS)
  string(TOUPPER ${field} upper)
  set(row_${field} "${DAS_BUILD_${DAS_BUILD}_${upper}}")
endforeach()
set(CMAKE_SYSTEM_NAME ${row_system})
set(CMAKE_SYSTEM_PROCESSOR ${row_uname})
if(row_link STREQUAL "dynamic")
  set(DAS_STATIC OFF CACHE BOOL "This machine's C library for the ${DAS_BUILD} build cannot make a static PIE")
endif()
# The compiler's package, as a package build's list names it: g++ itself where the machine is this one.
cmake_host_system_information(RESULT row_host QUERY OS_PLATFORM)
if(row_uname STREQUAL row_host AND NOT row_system STREQUAL "Windows")
  set(row_compiler_package g++)
endif()
