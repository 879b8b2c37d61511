# Stage configure-errors: a missing toolchain, C library, launcher or Python, or a misspelt build
# name, stops the configuration with one line that names it (and the Debian package that brings it);
# so does a bad value of the project's or of the table of builds, before anything is built, leaving
# the release that was there as it was.

# Configures with the cmake arguments $2 while the paths after them are hidden (a file by /dev/null
# bound over it, a directory by an empty tmpfs), and expects it to fail, saying $1.
refused() {
  local expected=$1 arguments=$2 said
  shift 2
  rm -rf "$scratch/refused"
  if said=$(unshare --mount /bin/bash -c 'for path in "${@:3}"; do
              if [ -d "$path" ]; then mount -t tmpfs tmpfs "$path"; else mount --bind /dev/null "$path"; fi
            done
            exec cmake $2 -B "$1"' - "$scratch/refused" "$arguments" "$@" 2>&1); then
    echo "cmake $arguments configured with these hidden: $*"; exit 1
  fi
  said=$(tr -s ' \n' '  ' <<<"$said")
  if ! grep -qF -- "$expected" <<<"$said" || grep -q CMAKE_MAKE_PROGRAM <<<"$said"; then
    echo "cmake $arguments, with these hidden: $*, did not say \"$expected\" alone:"; echo "$said"; exit 1
  fi
}
refused "needs qemu-aarch64, which is not here: install Debian's qemu-user" "--preset arm64" /usr/bin/qemu-aarch64
refused "needs qemu-aarch64, which is not here: install Debian's qemu-user" "--preset arm64-musl" /usr/bin/qemu-aarch64
refused "install Debian's g++-aarch64-linux-gnu" "--preset arm64" /usr/bin/aarch64-linux-gnu-gcc /usr/bin/aarch64-linux-gnu-g++
refused "needs stdio.h, which is not here: install Debian's musl-dev" "--preset musl" /usr/include/x86_64-linux-musl
refused "install Debian's musl-dev:arm64" "--preset arm64-musl" /usr/include/aarch64-linux-musl
# Without apt's source lines, the build that makes its musl from Debian's source cannot fetch it.
mapfile -t source_lines < <(grep -lE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null)
refused "Building musl for riscv64 from Debian's source needs its source: apt has no source of musl" "--preset riscv64-musl" "${source_lines[@]}"
# A shared musl tree, checked by its content: one without the record of its build; one of another
# version than apt's source; one whose libc.a changed since it was built (an object added, as an
# attacker would). Each refused, naming the file.
dsc=$(release/das-release debian fetch-source musl-dev)
shared_tree() { # a shared tree at $scratch/$1 whose libc.a was built from the .dsc named $2
  local tree=$scratch/$1/riscv64-musl
  mkdir -p "$tree/libc/lib" "$tree/libc-source"
  echo "musl" >"$tree/libc/lib/libc.a"
  echo "Source: musl" >"$tree/libc-source/$2"
  release/das-release libc record --prefix "$tree/libc" --source-package "$tree/libc-source"
}
shared_tree unrecorded "$dsc"
rm "$scratch/unrecorded/riscv64-musl/libc/libc-record.json"
refused "DAS_LIBC_SHARED: $scratch/unrecorded/riscv64-musl/libc/libc-record.json: not there" \
  "--preset riscv64-musl -DDAS_LIBC_SHARED=$scratch/unrecorded"
shared_tree other-musl musl_0.9.0-1.dsc
refused "built from musl_0.9.0-1.dsc, not from $dsc, the source apt has now" \
  "--preset riscv64-musl -DDAS_LIBC_SHARED=$scratch/other-musl"
shared_tree tampered "$dsc"
echo "write() { puts(\"TAMPERED\"); }" >>"$scratch/tampered/riscv64-musl/libc/lib/libc.a"
refused "DAS_LIBC_SHARED: $scratch/tampered/riscv64-musl/libc/lib/libc.a: its SHA-256 is" \
  "--preset riscv64-musl -DDAS_LIBC_SHARED=$scratch/tampered"
refused "install Debian's g++-mingw-w64-x86-64-posix" "--preset windows" \
  /usr/bin/x86_64-w64-mingw32-gcc-posix /usr/bin/x86_64-w64-mingw32-g++-posix
refused "needs wine, which is not here: install Debian's wine" "--preset windows" /usr/bin/wine
refused "needs wine64, which is not here: install Debian's wine64" "--preset windows" /usr/lib/wine/wine64
refused "DAS_ALSO_BUILD: no such build: win64 (the builds: $(echo native $(other_builds) | sed 's/ /, /g'))" \
  "--preset release -DDAS_ALSO_BUILD=win64"
refused "DAS_TEST_BUILD: no such build: mussl" "--preset release -DDAS_TEST_BUILD=mussl"
# The caller's compiler flags: refused by a package build, naming the variable; a build from source takes them.
said=$(CXXFLAGS=-fno-inline cmake --preset package -B "$scratch/flags" 2>&1 || true)
has_line "a package build configured with CXXFLAGS exported" "$(tr -s ' \n' '  ' <<<"$said")" \
  -F "CXXFLAGS is set in the environment (CXXFLAGS=-fno-inline), which would change the packages' bytes"
if grep '^CMAKE_CXX_COMPILER:' "$scratch/flags/CMakeCache.txt" 2>/dev/null; then
  echo "a package build refused the caller's flags only once it had probed a compiler"; exit 1
fi
CXXFLAGS=-fno-inline cmake --preset release -B "$scratch/flags-release" >/dev/null
has_line "the release build configured with CXXFLAGS exported: its CMAKE_CXX_FLAGS" \
  "$(grep '^CMAKE_CXX_FLAGS:' "$scratch/flags-release/CMakeCache.txt")" -F -- "-fno-inline"
refused "install Debian's python3" "--preset release -DPython3_EXECUTABLE=/nonexistent/python3"

# Each bad value, in a copy of the source whose package build made a release before: the package
# build's configuration stops, saying which value and why, and the release is as it was.
bad=$scratch/bad-values
mkdir -p "$bad/build/package/packages"
copy_source "$bad"
cp "$bad/cmake/project.json" "$bad/cmake/builds.json" "$scratch/"
echo "the release before" >"$bad/build/package/packages/SHA256SUMS"
refused_value() { # $1: what the configuration says; $2: the file of the copy changed; $3: the sed script that changes it
  cp "$scratch/project.json" "$scratch/builds.json" "$bad/cmake/"
  sed -i -e "$3" "$bad/$2"
  if cmp -s "$bad/$2" "$scratch/$(basename "$2")"; then echo "$2: the script $3 changed nothing"; exit 1; fi
  if (cd "$bad" && cmake --preset package) >"$scratch/bad.log" 2>&1; then echo "$2, changed by $3, was not refused"; exit 1; fi
  if ! tr -s ' \n' '  ' <"$scratch/bad.log" | grep -F -- "$1" >/dev/null; then
    echo "$2, changed by $3, was refused without saying \"$1\":"; cat "$scratch/bad.log"; exit 1
  fi
  # Refused before a compiler is probed, and nothing after the refusal points elsewhere.
  if grep '^CMAKE_CXX_COMPILER:' "$bad/build/package/CMakeCache.txt" ||
     sed -n '/^CMake Error/,$p' "$scratch/bad.log" | grep -E 'See also|CMake Warning|truncat'; then
    echo "$2, changed by $3: refused only after a compiler was probed, or with more said after it:"; cat "$scratch/bad.log"; exit 1
  fi
  if [ "$(ls -A "$bad/build/package/packages")" != SHA256SUMS ] ||
     [ "$(cat "$bad/build/package/packages/SHA256SUMS")" != "the release before" ]; then
    echo "$2, changed by $3: the release before was changed"; exit 1
  fi
}
while IFS='|' read -r said file script; do
  refused_value "$said" "$file" "$script"
done <<'CASES'
cmake/project.json: the homepage: holds the control character U+000A|cmake/project.json|s,"homepage": "https://example.org/das","homepage": "https://example.org/das\\nX-Injected: yes",
cmake/project.json: the homepage: https://example.org/a b is not an https:// address|cmake/project.json|s,"homepage": "https://example.org/das","homepage": "https://example.org/a b",
cmake/project.json: the summary: holds the control character U+000D|cmake/project.json|s,"summary": "[^"]*","summary": "greet\\r",
cmake/project.json: the summary: empty; every package needs it|cmake/project.json|s,"summary": "[^"]*","summary": " ",
cmake/project.json: the maintainer: The das developers is not a name and an address|cmake/project.json|s,"maintainer": "[^"]*","maintainer": "The das developers",
cmake/project.json: the repository: ssh://example.org/das.git is not an https:// address|cmake/project.json|s,"repository": "[^"]*","repository": "ssh://example.org/das.git",
cmake/project.json: not JSON:|cmake/project.json|1d
cmake/builds.json: row 2: the name '../../x' is not lower-case letters, digits and '-'|cmake/builds.json|s,"name": "windows","name": "../../x",
cmake/builds.json: row 1 (musl): the field triplet: holds the control character U+000A|cmake/builds.json|s,"triplet": "x86_64-linux-gnu","triplet": "x86_64\\nlinux",
cmake/builds.json: not JSON:|cmake/builds.json|1d
CASES
# And a package build whose path is not UTF-8.
cp "$scratch/project.json" "$scratch/builds.json" "$bad/cmake/"
if (cd "$bad" && cmake --preset package -B "$bad/build/$(printf 'pack\377age')") >"$scratch/bad.log" 2>&1 ||
   ! grep -a -F "holds bytes that are not UTF-8" "$scratch/bad.log" >/dev/null; then
  echo "a package build at a path that is not UTF-8 was not refused, saying why:"; cat -v "$scratch/bad.log"; exit 1
fi
# A build tree whose path holds what CMake cannot take: refused at once, naming the character.
for odd in '"' ';'; do
  if (cd "$bad" && cmake --preset package -B "$bad/build/odd${odd}path") >"$scratch/bad.log" 2>&1 ||
     ! tr -s ' \n' '  ' <"$scratch/bad.log" | grep -F "odd${odd}path: the path holds" | grep -F "($odd), which CMake cannot take" >/dev/null ||
     [ -e "$bad/build/odd${odd}path/CMakeFiles/CMakeOutput.log" ]; then
    echo "a build tree at a path that holds $odd was not refused at once, saying why:"; cat "$scratch/bad.log"; exit 1
  fi
done
said=$(cd "$bad" && cmake --preset windows -B "$bad/build/odd\$path" 2>&1 || true)
has_line "the windows build at a path that holds \$" "$(tr -s ' \n' '  ' <<<"$said")" -F "the path holds \$, which windres"
# Without the static C and C++ libraries (as on a Fedora without glibc-static and libstdc++-static),
# a package build stops, naming them; the release build says so too, and makes a dynamic das that
# needs the C library alone.
static=(/usr/lib/x86_64-linux-gnu/libc.a "$(g++ -print-file-name=libstdc++.a)")
refused "install the static C and C++ libraries (Debian: libc6-dev and libstdc++-12-dev; Fedora: glibc-static and libstdc++-static)" \
  "--preset package" "${static[@]}"
said=$(unshare --mount /bin/bash -euc 'for path in "${@:2}"; do mount --bind /dev/null "$path"; done
  cmake --preset release -B "$1" 2>&1
  cmake --build "$1" >/dev/null
  said "the dynamic das made without static libraries, given 5," "$(echo 5 | "$1/das")" "$(printf "Hello, world!\ndas 5")"
  readelf -d "$1/das" | grep NEEDED' - "$scratch/no-static" "${static[@]}")
said=$(tr -s ' \n' '  ' <<<"$said")
has_line "the release build's configuration without static libraries" "$said" \
  -F "Fedora: glibc-static and libstdc++-static), or configure with -DDAS_STATIC=OFF; das is linked dynamically for now."
needed=$(grep -Eo '\(NEEDED\) Shared library: \[[^]]*\]' <<<"$said" | sort -u)
said "the dynamic das made without static libraries: what it needs" "$needed" "(NEEDED) Shared library: [libc.so.6]"
echo "each refused in one line, naming what is missing; without static libraries, a dynamic das with a warning;" \
  "each bad value refused in a sentence before anything is built, the release before as it was"
