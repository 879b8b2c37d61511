# Stage version-bump: one release made from changed facts serves three checks. It is made in a copy
# of the source that holds CI's package build trees as if the checkout had been moved: configured
# again from nothing, as the releases page shows, it builds. The version lives in
# cmake/project.json (and the changelog): changed there, every package and its manual page follow,
# and lintian passes under umask 002, built on a tmpfs, which lists directories in another order
# than most disks. And every text reaches each language as itself: the summary and the home page
# hold ; ' " \ $(...) %{_bindir} %(...) [ ] and a letter outside ASCII, and each command in them
# would leave a file if it ran (the home page's without a blank, which an address cannot hold and
# RPM's URL refuses): the exact texts are in the .deb's fields, the RPM's Summary and URL, the
# PKGBUILD as makepkg reads it, the manual page as man renders it, das.exe's version information,
# every bill and the image's labels, as the release's own checks read them too; no command ran.
ran=$scratch/ran
summary=$(cat <<EOF
greet; read one "integer", don't answer \\ with it: \$(touch $ran-shell) %{_bindir} %(touch $ran-rpm) [twice] é
EOF
)
home=$(cat <<EOF
https://example.org/d'a"s;\$(touch\${IFS}$ran-url)%{_bindir}%(touch\${IFS}$ran-url-rpm)[x]\\é
EOF
)
export summary home
bumped() {
  local version=$1 next=$2 page old_home file
  # $3: the packages of $version, a name each, which those of $next must match.
  old_home=$(release/das-release facts homepage)
  jq --arg next "$next" --arg home "$home" --arg summary "$summary" '.version = $next | .homepage = $home | .summary = $summary' \
    cmake/project.json >project.json.new
  mv project.json.new cmake/project.json
  if cmake --preset package >configure.log 2>&1; then
    echo "packages of $next were configured with no changelog entry for it"; exit 1
  fi
  has_line "$PWD/configure.log, refusing a version with no changelog entry" "$(cat configure.log)" -F docs/changelog
  { printf 'das (%s) unstable; urgency=medium\n\n  * Checks that the version lives in one place.\n\n' "$next"
    printf ' -- %s  Mon, 01 Feb 2027 10:00:00 +0000\n\n' "$maintainer"
    cat docs/changelog; } >changelog.new
  mv changelog.new docs/changelog
  # Built as a checkout moved after a package build: the caches of CI's package build trees, made at
  # another path (what makes CMake refuse a moved tree), configured again from nothing as the releases
  # page shows, each build made again here.
  rm -rf build/package
  mkdir -p build
  local here=$PWD
  (cd "$top/build" && cp --parents package/CMakeCache.txt package/*/CMakeCache.txt "$here/build/")
  (umask 002 && shown "cmake --workflow --fresh --preset package" >package.log 2>&1) || { tail -n 40 package.log; exit 1; }
  has_line "$PWD/package.log, a package build moved from $top" "$(cat package.log)" \
    -F -- "-- The riscv64-musl build was made at $top/build/package/riscv64-musl: made again here"
  said "the release.json of the copy: its summary" "$(jq -r .summary build/package/release.json)" "$summary"
  # The release's own checks, against the facts of its source: each field, every bill, the image's
  # labels, the provenance. But the linters, which warn of the summary's length and its RPM macros,
  # and the provenance's paths, which the texts hold on purpose, and the pages, which name the files of
  # the version they were written for: lintian then passes but for the synopsis's length, the modes
  # that umask might change being checked one by one.
  python3 -m pytest -q -p no:cacheprovider release/tests --release build/package/packages \
    -k "not lintian and not rpmlint and not nothing_of_when and not the_pages_name and not releasing_page" >pytest.log 2>&1 || { cat pytest.log; exit 1; }
  tail -n 1 pytest.log
  lintian --fail-on error,warning --suppress-tags synopsis-too-long build/package/packages/*.deb
  # The packages' names carry the new version; the manual pages, das.exe's version information and
  # the provenance are the release's checks' above. The old home page is in no package.
  (cd build/package/packages
   diff <(ls -1) <(sed "s/\([-_]\)$version\([-_.]\)/\1$next\2/" "$3")
   if grep -rlF "$old_home" .; then echo "the old home page above is still in a package"; exit 1; fi)
  # The PKGBUILD, signed for with keys made here, written by the AUR's step as nobody, as makepkg
  # reads it.
  (export GNUPGHOME=$PWD/home/.gnupg
   mkdir -p -m 700 home "$GNUPGHOME"
   new_key
   minisign -G -W -p home/minisign.pub -s home/minisign.key >/dev/null
   release/das-release sign --openpgp-key "$contact" --minisign-key home/minisign.key >sign.log 2>&1 || { cat sign.log; exit 1; }
   gpgconf --kill gpg-agent)
  chown -R nobody:nogroup .
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent /bin/bash -euc '
    release/das-release aur >aur.log 2>&1 || { cat aur.log; exit 1; }
    cd build/package/aur && makepkg --printsrcinfo >srcinfo'
  srcinfo=build/package/aur/srcinfo
  said "the PKGBUILD's pkgdesc" "$(sed -n 's/^\tpkgdesc = //p' "$srcinfo")" "$summary"
  said "the PKGBUILD's url" "$(sed -n 's/^\turl = //p' "$srcinfo")" "$home"
  said "the PKGBUILD's source" "$(sed -n 's/^\tsource = //p' "$srcinfo" | sed -n 1p)" \
    "das-$next.tar.gz::$home/releases/das-$next.tar.gz"
}
export -f bumped
mkdir "$scratch/bump"
make_packages
ls -1 "$packages" >"$scratch/packages"
chmod 755 "$scratch"
unshare --mount /bin/bash -euc 'mount -t tmpfs -o mode=755 tmpfs "$1"
  copy_source "$1"
  cd "$1" && bumped "$2" "$3" "$4"' - "$scratch/bump" "$(version)" "$(version | awk -F. -v OFS=. '{ $NF += 1; print }')" \
  "$scratch/packages"
# Nothing in them ran.
if ls "$ran"-* 2>/dev/null; then echo "a command above, in the summary or the home page, ran"; exit 1; fi
echo "bumped: every package and its manual page carry the new version, every package the new home page; lintian passes" \
  "under umask 002. The summary and the home page, each holding ; ' \" \\ \$(...) %{...} %(...) [ ] and é, as they are in" \
  "the .deb, the RPM, the PKGBUILD, the manual page, das.exe, the bills and the image; no command in them ran"
