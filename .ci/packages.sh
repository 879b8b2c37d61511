# Stage packages: every package holds what it should, by its kind's checks (.ci/package/<kind>.sh),
# das answers from each (under qemu where it is another machine's), and SHA256SUMS lists them all.
make_packages
version=$(version)

# das from the unpacked package $1, given " -17 rest", answers as it should.
answers() {
  local answer
  answer=$(printf ' -17 rest\n' | $(runner "$1"))
  test "$answer" = "$(printf 'Hello, world!\ndas -17')" || { echo "$1 answered: $answer"; exit 1; }
}

# Each package, by the checks of its kind, with the builds that went into it.
while IFS=$'\t' read -r -u 3 -a package; do
  source ".ci/package/${package[0]}.sh"
  "check_${package[0]}" "$packages/${package[1]}" "${package[@]:2}"
done 3< <(release_packages)

echo "packages: $(cd "$packages" && ls -1 | tr '\n' ' ')"
# SHA256SUMS lists every package beside it (but the signatures of a release), and each one's sum is right.
lists_every_package() { diff <(release_files | grep -vx SHA256SUMS) <(cut -c67- "$packages/SHA256SUMS"); }
lists_every_package
(cd "$packages" && sha256sum --strict -c SHA256SUMS)
# The pages name the packages of this version.
for page in $(doc_pages); do
  if grep -Eo 'das[-_][0-9]+\.[0-9.]*[0-9]' "$page" | grep -Evx "das[-_]$version"; then
    echo "$page: a package name above is not of version $version, the project's"; exit 1
  fi
done
# A file that no release writes, beside the packages: the package build will not replace their
# directory, says which file, and leaves it as it was.
stray=$packages/das_${version}_stray.deb
touch "$stray"
cp "$packages/SHA256SUMS" "$scratch/sums-before"
if cmake --build --preset package >"$scratch/stray.log" 2>&1 ||
   ! grep -F "holds files that no release writes (das_${version}_stray.deb)" "$scratch/stray.log" >/dev/null; then
  cat "$scratch/stray.log"; echo "a stray file beside the packages was not refused, or not named"; exit 1
fi
if [ ! -e "$stray" ] || ! cmp -s "$scratch/sums-before" "$packages/SHA256SUMS"; then
  echo "$packages: changed by a package build that refused it"; exit 1
fi
rm "$stray"
lists_every_package
echo "SHA256SUMS: what the build made; a stray file beside it refused, the release left as it was"
# The release's step again, under a caller's environment that would change what every packaging
# program writes: the tool runs each in an environment of its own, so the release is the same, byte
# for byte.
cp "$packages/SHA256SUMS" "$scratch/clean-sums"
hostile_home=$scratch/hostile-home
mkdir -p "$hostile_home"
printf '%%_binary_payload w9.gzdio\n%%packager someone else\n' >"$hostile_home/.rpmmacros"
env HOME="$hostile_home" TAR_OPTIONS='--exclude=*.cpp' GZIP=-1 ZIPOPT=-0 DPKG_DEB_COMPRESSOR_TYPE=none \
    DPKG_DEB_COMPRESSOR_LEVEL=1 GIT_INDEX_FILE=/nonexistent GIT_DIR=/nonexistent CMAKE_INSTALL_MODE=SYMLINK \
    TZ=Pacific/Kiritimati LC_ALL=de_DE.UTF-8 \
  release/das-release package >"$scratch/hostile.log" 2>&1 || { cat "$scratch/hostile.log"; exit 1; }
if ! diff "$scratch/clean-sums" "$packages/SHA256SUMS"; then
  echo "the release made under the hostile environment above differs from the one made without it"; exit 1
fi
echo "the release's step under TAR_OPTIONS, GZIP, ZIPOPT, DPKG_DEB_*, GIT_*, CMAKE_INSTALL_MODE, a ~/.rpmmacros," \
  "another time zone and locale: the same SHA256SUMS"
