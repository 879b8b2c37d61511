# Stage distcheck: the source tarball holds every file that a build, its tests and its packages
# need, and builds, tests, installs and packages from itself to the same bytes as the tree does,
# built again as rebuilt_from_tarball (.ci/lib.sh) says, once a run: reprotest takes that build as
# its control. Which commit a tarball names, made from checkouts of every kind, is the release
# tool's own test (release/tests/test_source.py).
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
# its members.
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
