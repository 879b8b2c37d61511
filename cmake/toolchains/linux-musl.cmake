# das linked statically against musl as a position-independent executable: the smallest, fastest
# start-up. The row of cmake/builds.json of the build named DAS_BUILD names the processor, the
# compiler, musl's directories (or that the build makes musl) and the program that runs it here, if
# any.
#
#   cmake -B build/musl -DDAS_BUILD=musl -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-musl.cmake
#
# Debian's musl-gcc wrapper cannot make a static PIE (given -static-pie it quietly makes a dynamic
# program), so gcc compiles against musl's headers and links musl's start files itself.
include(${CMAKE_CURRENT_LIST_DIR}/row.cmake)
set(for PACKAGE ${row_compiler_package} FOR "The ${CMAKE_SYSTEM_PROCESSOR} musl build")
das_need(CMAKE_C_COMPILER PROGRAM ${row_triplet}-gcc ${for})
das_need(CMAKE_CXX_COMPILER PROGRAM ${row_triplet}-g++ ${for})
if(row_runner)
  das_need(DAS_QEMU PROGRAM ${row_runner} PACKAGE "${row_runner_packages}" FOR "Running the ${CMAKE_SYSTEM_PROCESSOR} musl das here" LAUNCHER)
  if(DAS_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DAS_QEMU})
  endif()
endif()
if(row_libc_from_source)
  # Debian builds no musl for this machine: the build makes it from Debian's source, into the build
  # tree, before das (cmake/libc.cmake). Until then there is no C library to link a probe with, so
  # configuration's probes only compile.
  # Or, with DAS_LIBC_SHARED, links the one already built in the build tree of this row there.
  if(NOT DAS_LIBC_PREFIX AND DAS_LIBC_SHARED)
    set(DAS_LIBC_PREFIX ${DAS_LIBC_SHARED}/${DAS_BUILD}/libc)
  elseif(NOT DAS_LIBC_PREFIX)
    set(DAS_LIBC_PREFIX ${CMAKE_BINARY_DIR}/libc)
  endif()
  # Its path enters the compiler's and linker's flags, which make's shell reads.
  foreach(das_odd "$" "`")
    string(FIND "${DAS_LIBC_PREFIX}" "${das_odd}" das_at)
    if(NOT das_at EQUAL -1)
      message(FATAL_ERROR "${DAS_LIBC_PREFIX}: the path holds ${das_odd}, which the shell that runs the build's \
commands would take for its own (the flags that name musl built here hold the path): move the checkout, or the \
build tree, to a path without it")
    endif()
  endforeach()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAS_LIBC_PREFIX)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(DAS_MUSL_INCLUDE_DIR ${DAS_LIBC_PREFIX}/include)
  set(DAS_MUSL_LIB_DIR ${DAS_LIBC_PREFIX}/lib)
else()
  set(for PACKAGE ${row_libc_package} FOR "The ${CMAKE_SYSTEM_PROCESSOR} musl build")
  das_need(DAS_MUSL_INCLUDE_DIR FILE stdio.h PATHS /usr/include/${row_musl} /usr/lib/musl/include ${for})
  das_need(DAS_MUSL_LIB_DIR FILE rcrt1.o PATHS /usr/lib/${row_musl} /usr/lib/musl/lib ${for})
endif()

function(gcc_says variable)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${out}" PARENT_SCOPE)
endfunction()
gcc_says(gcc_include -print-file-name=include)
gcc_says(crtbegin -print-file-name=crtbeginS.o)
gcc_says(crtend -print-file-name=crtendS.o)
gcc_says(libgcc -print-libgcc-file-name)
gcc_says(libgcc_eh -print-file-name=libgcc_eh.a)
# libstdc++'s headers (header-only use: nothing of libstdc++ is linked) are the ones g++ searches.
gcc_says(search -xc++ -E -v /dev/null -o /dev/null)
string(REGEX MATCHALL "\n [^\n]*/c\\+\\+[^\n]*" lines "${search}")
set(cxx_include "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" dir)
  string(APPEND cxx_include "-isystem \"${dir}\" ")
endforeach()

# Only musl's headers, then the compiler's own; libstdc++'s configuration asks __GLIBC_PREREQ,
# which nothing here depends on. Flags and link rules go to a shell, so each path is quoted.
set(c_include "-isystem \"${gcc_include}\" -isystem \"${DAS_MUSL_INCLUDE_DIR}\"")
set(CMAKE_C_FLAGS_INIT "-nostdinc ${c_include}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc ${cxx_include}${c_include} '-D__GLIBC_PREREQ(a,b)=0'")

set(start "\"${DAS_MUSL_LIB_DIR}/rcrt1.o\" \"${DAS_MUSL_LIB_DIR}/crti.o\" \"${crtbegin}\"")
# libc and libgcc need each other (32-bit Arm's division by zero raises a signal), and on 32-bit
# Arm every function's unwinding entry names a personality routine, which libgcc_eh has.
set(end "-Wl,--start-group \"${DAS_MUSL_LIB_DIR}/libc.a\" \"${libgcc}\" \"${libgcc_eh}\" -Wl,--end-group \
\"${crtend}\" \"${DAS_MUSL_LIB_DIR}/crtn.o\"")
# 32-bit Arm's gcc takes -static-pie without a word and makes a dynamic program all the same: the
# linker is told what it means.
set(static_pie "-Wl,-static,-pie,--no-dynamic-linker,-z,text")
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "<CMAKE_${lang}_COMPILER> <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> -static-pie ${static_pie} -nostdlib ${start} <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${end}")
endforeach()

# musl 1.2.3 does not apply packed relative relocations: such a program crashes at start.
set(DAS_PACK_RELATIVE_RELOCS OFF CACHE BOOL "Pack relative relocations (musl 1.2.3 cannot apply them)")
