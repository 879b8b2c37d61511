# Stage distcheck: the source tarball holds every file that a build, its tests and its packages
# need, and builds, tests, installs and packages from itself to the same bytes as the tree does,
# built again as rebuilt_from_tarball (.ci/lib.sh) says, once a run: reprotest takes that build as
# its control.
make_packages
cmake --workflow --preset release >/dev/null
cmake --preset dynamic >/dev/null
cmake --build --preset dynamic >/dev/null
version=$(version)
tarball=$packages/das-$version.tar.gz

# Every file git tracks but CI's own, and nothing else but the commit of a clean checkout; root's,
# in name order.
members=$(tar -tzf "$tarball")
if grep -v "^das-$version/" <<<"$members"; then echo "$tarball: a member above is outside das-$version/"; exit 1; fi
LC_ALL=C sort -c <<<"$members" || { echo "$tarball: its members are not in name order, as above"; exit 1; }
listing=$(sed "s|^das-$version/||" <<<"$members")
commit=""
if grep -qx .commit <<<"$listing"; then
  recorded=$(tar -xOzf "$tarball" "das-$version/.commit")
  commit=$(sed -n 1p <<<"$recorded")
  # The rest of .commit: every other member, by its digest.
  diff <(sed 1d <<<"$recorded" | cut -c67-) <(grep -vx .commit <<<"$listing")
fi
# A clean checkout that knows its HEAD as das's (CI's does) names it.
if [ -z "$(git status --porcelain --untracked-files=all)" ] && git rev-parse -q --verify refs/remotes/das/main >/dev/null &&
   [ "$(git rev-parse refs/remotes/das/main)" = "$(git rev-parse HEAD)" ]; then
  said "the source tarball of a clean checkout that knows HEAD as das's: the commit its .commit names" "$commit" "$(git rev-parse HEAD)"
fi
listing=$(grep -vx .commit <<<"$listing")
meant=$(git ls-files | grep -Ev '^\.ci/' | LC_ALL=C sort)
forgot=$(comm -23 <(echo "$meant") <(LC_ALL=C sort <<<"$listing"))
if [ -n "$forgot" ]; then echo "the source tarball forgot:" $forgot; exit 1; fi
extra=$(comm -13 <(echo "$meant") <(LC_ALL=C sort <<<"$listing"))
if [ -n "$extra" ]; then echo "the source tarball holds files that it should not:" $extra; exit 1; fi
date=$(TZ=UTC0 released '+%Y-%m-%d %H:%M')
if TZ=UTC0 tar --numeric-owner -tvzf "$tarball" | grep -Ev "^-rw[-x]r-[-x]r-[-x] 0/0 .* $date "; then
  echo "$tarball: a member above is not a file of root's, dated the release"; exit 1
fi
echo "$(basename "$tarball"): $(wc -l <<<"$listing") files, every one git tracks but .ci/"

# The tarball unpacked, as a distribution takes it: no .git above it, its .commit's digests those of
# its members; then trees made of it.
unpacked=$scratch/unpacked
mkdir "$unpacked"
tar -xzf "$tarball" -C "$unpacked"
tree="$unpacked/das-$version"
directory=$tree
while [ "$directory" != / ]; do
  [ ! -e "$directory/.git" ] || { echo "$directory/.git: the tarball is to be built with no .git above it"; exit 1; }
  directory=$(dirname "$directory")
done
(cd "$tree" && if [ -e .commit ]; then sed 1d .commit | sha256sum --quiet --strict -c; fi)
# A tarball made from a patched copy of this one names no commit.
repository=$(jq -r .repository build/package/release.json)
tarball_of() { # the source tarball of the tree $1, as $1.tar.gz; prints the commit it names
  release/das-release source --tree "$1" --out "$1.tar.gz" --version "$version" --epoch 0 --repository "$repository"
}
patched=$scratch/patched
cp -r "$tree" "$patched"
echo '// patched' >>"$patched/src/das.cpp"
if [ -n "$(tarball_of "$patched")" ] || tar -tzf "$patched.tar.gz" | grep -x "das-$version/.commit"; then
  echo "a tarball made from a patched source still names the commit"; exit 1
fi
echo "a patched source names no commit"

# What a tarball holds and the commit it names agree: the named commit's files (git archive) are its
# members, byte for byte and mode for mode, links as links, or it names none; and it names only a
# commit of das's repository. Each tree is a clone that knows das's commits as a fetch from das's
# repository would (a remote of das's address), but where said.
trees=$scratch/trees
mkdir "$trees"
listing() { (cd "$1" && find . -mindepth 1 ! -type d -printf '%M %P %l\n' | LC_ALL=C sort); }
names() { # the commit that the tarball made from the tree $1 names, once checked against its members
  local made=$1.tar.gz commit holder=$top
  commit=$(tarball_of "$1")
  if [ -n "$commit" ]; then
    mkdir "$1.made" "$1.named"
    tar -xzf "$made" -C "$1.made" --strip-components=1 --exclude "das-$version/.commit"
    said "$made: the commit its .commit names" "$(tar -xOzf "$made" "das-$version/.commit" | sed -n 1p)" "$commit"
    if git -C "$1" cat-file -e "$commit^{commit}" 2>/dev/null; then holder=$1; fi
    git -C "$holder" -c tar.umask=0022 archive "$commit" | tar -x -C "$1.named" --exclude .ci
    diff <(listing "$1.named") <(listing "$1.made") >&2 && diff -r --no-dereference "$1.named" "$1.made" >&2 ||
      { echo "$1: its tarball names $commit, whose files are not its members" >&2; return 1; }
  elif tar -tzf "$made" | grep -x "das-$version/.commit" >&2; then
    echo "$1: its tarball has a .commit, and it names no commit" >&2; return 1
  fi
  echo "$commit"
}
clone() { # a clone of das's at $trees/$1, which knows das's commits up to $2 (HEAD's, if not given)
  git clone -q "$top" "$trees/$1"
  git -C "$trees/$1" remote add das "$repository"
  git -C "$trees/$1" update-ref refs/remotes/das/main "${2:-$(git rev-parse HEAD)}"
}
commit_as() { git -C "$1" -c user.name="$2" -c user.email="$2@example.org" commit -q "${@:3}"; }
named_as() { # the tarball made from the tree $1 names the commit $2 (none, where empty), or says which it named
  local named
  named=$(names "$1") || exit 1
  [ "$named" = "$2" ] || { echo "$1: its tarball names ${named:-no commit}, not ${2:-none}"; exit 1; }
}
head=$(git rev-parse HEAD)
# An untracked file in src/build, a file that .git/info/exclude ignores, a patched src/das.cpp that
# git is told to skip, a file made executable; a shallow clone; a clone that knows none of das's
# commits (its remote is a path).
for tree in untracked excluded skipped executable; do clone $tree; done
mkdir "$trees/untracked/src/build"
echo notes >"$trees/untracked/src/build/notes.txt"
echo notes.txt >>"$trees/excluded/.git/info/exclude"
echo notes >"$trees/excluded/src/notes.txt"
echo '// patched' >>"$trees/skipped/src/das.cpp"
git -C "$trees/skipped" update-index --skip-worktree src/das.cpp
said "$trees/skipped: git status, src/das.cpp skipped" "$(git -C "$trees/skipped" status --porcelain)" ""
chmod +x "$trees/executable/README.md"
git clone -q --depth 1 "file://$top" "$trees/shallow"
git -C "$trees/shallow" remote add das "$repository"
git -C "$trees/shallow" update-ref refs/remotes/das/main "$head"
git clone -q "$top" "$trees/unknown"
named_as "$trees/untracked" "$head"
named_as "$trees/excluded" "$head"
named_as "$trees/skipped" ""
named_as "$trees/executable" ""
named_as "$trees/shallow" "$head"
named_as "$trees/unknown" ""
# A distribution's repository that holds das's history, with its own commits on top: one of
# packaging alone gives das's tarball, byte for byte; one that patches das names no commit.
clone packaged
mkdir "$trees/packaged/debian"
echo 'Source: das' >"$trees/packaged/debian/control"
git -C "$trees/packaged" add debian
commit_as "$trees/packaged" packager -m "debian/: packaging"
named_as "$trees/packaged" "$head"
cmp "$trees/packaged.tar.gz" "$trees/untracked.tar.gz"
echo '// patched' >>"$trees/packaged/src/das.cpp"
commit_as "$trees/packaged" packager -am "a patch"
named_as "$trees/packaged" ""
# A distribution's repository made from the tarball unpacked and committed, as it is and with
# src/das.cpp patched and committed: it knows none of das's commits, and passes the .commit on.
mkdir "$trees/distribution"
tar -xzf "$tarball" -C "$trees/distribution" --strip-components=1
git -C "$trees/distribution" init -q
git -C "$trees/distribution" add -A
commit_as "$trees/distribution" packager -m "das $version"
named_as "$trees/distribution" "$commit"
echo '// patched' >>"$trees/distribution/src/das.cpp"
commit_as "$trees/distribution" packager -am patched
named_as "$trees/distribution" ""
# A commit of das's with a symbolic link, and with a name that holds ; " [ and \: members as they are.
clone odd
ln -s ../README.md "$trees/odd/docs/link.md"
echo odd >"$trees/odd/docs/an;odd\"[name\\.md"
git -C "$trees/odd" add docs
commit_as "$trees/odd" developer -m "a link, an odd name"
git -C "$trees/odd" update-ref refs/remotes/das/main HEAD
named_as "$trees/odd" "$(git -C "$trees/odd" rev-parse HEAD)"
has_line "$trees/odd.tar.gz, as tar lists it" "$(tar -tvzf "$trees/odd.tar.gz")" -F " das-$version/docs/link.md -> ../README.md"
# A submodule, and a checkout of another user's, which git will not read: refused, saying why.
clone submodule
git -C "$trees/submodule" update-index --add --cacheinfo "160000,$head,src/module"
commit_as "$trees/submodule" developer -m "a submodule"
if tarball_of "$trees/submodule" >"$trees/said" 2>&1 || ! grep -F "src/module: a submodule" "$trees/said" >/dev/null; then
  cat "$trees/said"; echo "a submodule was not refused, or not named"; exit 1
fi
clone others
chown -R nobody:nogroup "$trees/others"
if tarball_of "$trees/others" >"$trees/said" 2>&1 || ! grep -F "dubious ownership" "$trees/said" >/dev/null; then
  cat "$trees/said"; echo "another user's checkout was not refused in git's words"; exit 1
fi
not_there "$trees/others.tar.gz" "the tarball of another user's checkout was refused"
echo "each tarball names the newest of das's commits whose files it holds, modes and links included, or none:" \
  "untracked, excluded, skipped and executable files, a shallow clone, a clone of a path, a distribution's" \
  "repository with packaging or a patch on das's history or made from the tarball, a link and odd names;" \
  "a submodule and another user's checkout refused"
# Built again from the tarball by nobody (rebuilt_from_tarball), the same bytes.
rebuilt_from_tarball
diff <(cd "$again/destdir" && find . -type f | LC_ALL=C sort) \
     <(printf '%s\n' ./usr/local/bin/das ./usr/local/share/doc/das/LICENSE ./usr/local/share/man/man1/das.1)
said "das installed into a DESTDIR from the source tarball, given 5," "$(echo 5 | "$again/destdir/usr/local/bin/das")" "$(printf 'Hello, world!\ndas 5')"
echo "installed into a DESTDIR: bin/das, its manual page and the licence, under /usr/local"

# Every artefact, the packages and the programs in them before they were stripped.
programs="build/release/das build/dynamic/das build/package/das"
for program in build/package/*/das build/package/*/das.exe; do
  [ ! -e "$program" ] || programs+=" $program"
done
made=$(release_files)
diff <(echo "$made") <(ls -1 "$source/$packages")
differ=()
for file in $programs $(sed "s|^|$packages/|" <<<"$made"); do
  cmp -s "$file" "$source/$file" || differ+=("$file")
done
if ((${#differ[@]})); then echo "built again from the tarball, these differ: ${differ[*]}"; exit 1; fi
# Built by nobody, the same bytes as the release that the packages stage checked, owners included.
echo "same bytes: $(wc -l <<<"$made") files of the release, $(wc -w <<<"$programs") programs;" \
  "SHA256SUMS $(sha256sum "$packages/SHA256SUMS" | cut -c1-64)"
