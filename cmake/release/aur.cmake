# Writes the Arch Linux package's files for the AUR, from the top of the source tree, once the release
# is signed (cmake/release/sign.cmake):
#
#   cmake [-D AUR=<directory>] -P cmake/release/aur.cmake
#
# as a user, not root: its .SRCINFO is makepkg's, and makepkg will not run as root. Under AUR
# (build/package/aur by default) it writes the PKGBUILD, for the release's source tarball and the
# key that signed it, its .SRCINFO, and that key as keys/pgp/<fingerprint>.asc, where the AUR keeps
# the keys its PKGBUILDs name. All it needs is checked before anything is written, a failed run
# leaves AUR as it found it, and each step says what it does and, when it fails, why, in the words
# of the tool that failed. It needs no home directory: gpg reads the key in a home of its own.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../builds.cmake)
if(NOT RELEASE)
  set(RELEASE build/package/release.json)
endif()
if(NOT AUR)
  set(AUR build/package/aur)
endif()
foreach(variable RELEASE AUR)
  cmake_path(ABSOLUTE_PATH ${variable} BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE)
endforeach()
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(user STREQUAL "0")
  message(FATAL_ERROR "makepkg does not run as root: run cmake -P ${CMAKE_CURRENT_LIST_FILE} as a user")
endif()
# The AUR's files are made beside AUR and then put in its place: this user must be able to write there.
cmake_path(GET AUR PARENT_PATH parent)
foreach(directory ${parent} ${AUR})
  if(EXISTS ${directory})
    execute_process(COMMAND test -w ${directory} -a -x ${directory} RESULT_VARIABLE cannot_write)
    if(cannot_write)
      execute_process(COMMAND id -un OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
      message(FATAL_ERROR "${directory}: ${name} cannot write there, where the AUR's files go. Run this as the \
user who made the packages, or name a directory of your own: cmake -D AUR=<directory> -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endif()
endforeach()
find_program(makepkg makepkg)
if(NOT makepkg)
  message(FATAL_ERROR "The AUR's .SRCINFO is makepkg's, and there is no makepkg (Debian: makepkg)")
endif()
find_program(gpg gpg REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/../package/release.cmake)
das_read_release(${RELEASE})
foreach(file ${release_source} ${release_source}.asc das-release-key.asc)
  if(NOT EXISTS ${release_packages}/${file})
    message(FATAL_ERROR "${release_packages}/${file}: not there; sign the release first (cmake/release/sign.cmake)")
  endif()
endforeach()

# Made aside, then put in AUR's place whole; gpg reads the key in a home of its own beside it, so that
# a user with no home directory, or one that gpg cannot write, writes the AUR's files all the same.
set(aside ${AUR}.new)
set(gpg_home ${AUR}.gnupg)
file(REMOVE_RECURSE ${aside} ${gpg_home})
file(MAKE_DIRECTORY ${gpg_home})
file(CHMOD ${gpg_home} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# Stops, saying what failed in words, and leaves nothing behind.
function(fail text)
  file(REMOVE_RECURSE ${aside} ${gpg_home})
  message(FATAL_ERROR "${text}; nothing is written")
endfunction()

# The primary key of the published key, which makepkg checks the tarball's signature against.
message(STATUS "Reading the release key, ${release_packages}/das-release-key.asc")
execute_process(COMMAND ${gpg} --homedir ${gpg_home} --batch --with-colons --show-keys ${release_packages}/das-release-key.asc
  OUTPUT_VARIABLE keys ERROR_VARIABLE said RESULT_VARIABLE result)
file(REMOVE_RECURSE ${gpg_home})
if(NOT result EQUAL 0)
  fail("gpg could not read ${release_packages}/das-release-key.asc (${result}):\n${said}")
endif()
set(FINGERPRINT "")
string(REPLACE "\n" ";" keys "${keys}")
foreach(record IN LISTS keys)
  if(record MATCHES "^fpr:::::::::([0-9A-F]+):")
    set(FINGERPRINT ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
if(NOT FINGERPRINT)
  fail("${release_packages}/das-release-key.asc: no OpenPGP key in it")
endif()

file(SHA256 ${release_packages}/${release_source} SHA256)
# Arch Linux's names for the machines of the builds, each once.
set(ARCHITECTURES "")
foreach(build IN LISTS DAS_BUILDS)
  if(DAS_BUILD_${build}_ARCH)
    list(APPEND ARCHITECTURES ${DAS_BUILD_${build}_ARCH})
  endif()
endforeach()
list(REMOVE_DUPLICATES ARCHITECTURES)
list(JOIN ARCHITECTURES " " ARCHITECTURES)

message(STATUS "Writing the PKGBUILD, for ${release_source} and the key ${FINGERPRINT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/PKGBUILD.in ${aside}/PKGBUILD @ONLY)
configure_file(${release_packages}/das-release-key.asc ${aside}/keys/pgp/${FINGERPRINT}.asc COPYONLY)
message(STATUS "makepkg --printsrcinfo: writing the .SRCINFO, as makepkg reads the PKGBUILD (it takes a while)")
execute_process(COMMAND ${makepkg} --printsrcinfo WORKING_DIRECTORY ${aside}
  OUTPUT_FILE ${aside}/.SRCINFO ERROR_VARIABLE said RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("makepkg --printsrcinfo could not write the .SRCINFO (${result}):\n${said}")
endif()
file(REMOVE_RECURSE ${AUR})
file(RENAME ${aside} ${AUR})
message(STATUS "The AUR's PKGBUILD and .SRCINFO, for the key ${FINGERPRINT}, are in ${AUR}.")
