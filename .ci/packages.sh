# Stage packages: the release's checks, every package by its kind's (release/tests/test_made_*.py):
# what it holds and says, lintian or rpmlint, das answering from it (under qemu where it is another
# machine's), its bill and the provenance; then what the package build refuses.
make_packages
version=$(version)

# Every file of the release, read as a user's tools read it (release/tests/test_made_*.py), as the
# releases page shows.
shown "python3 -m pytest -p no:cacheprovider release/tests --release build/package/packages"
# das's repository, with this commit pushed to its main as the release steps push it, reached by das's
# address through git's insteadOf given in the environment, as a mirror would be: the source tarball
# made again from it is the release's, byte for byte, by the releaser's command and a downloader's.
git init -q --bare --initial-branch=main "$scratch/das.git"
git push -q "$scratch/das.git" HEAD:refs/heads/main
das_mirror=(GIT_CONFIG_COUNT=1 "GIT_CONFIG_KEY_0=url.$scratch/das.git.insteadOf"
            "GIT_CONFIG_VALUE_0=$(release/das-release facts repository)")
has_line "the source tarball made again from das's repository" \
  "$(export "${das_mirror[@]}"; shown "release/das-release verify-source build/package/packages/das-$version.tar.gz")" \
  -Fx "$packages/das-$version.tar.gz: das's commit $(git rev-parse HEAD), byte for byte"
mkdir "$scratch/download"
cp "$packages/das-$version.tar.gz" "$scratch/download/"
has_line "a downloader's proof that the source tarball is das's" \
  "$(cd "$scratch/download" && export "${das_mirror[@]}" &&
     shown "git clone -q https://example.org/das.git das-repository && das-repository/release/das-release verify-source das-$version.tar.gz")" \
  -Fx "das-$version.tar.gz: das's commit $(git rev-parse HEAD), byte for byte"
echo "das-$version.tar.gz, made again from das's repository by the releasing page's command and a downloader's:" \
  "das's commit $(git rev-parse HEAD), byte for byte"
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
