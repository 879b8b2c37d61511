# Stage distcheck: the source tarball holds every file that a build, its tests and its packages
# need, and builds, tests, installs and packages from itself to the same bytes as the tree does,
# built again as rebuilt_from_tarball (.ci/lib.sh) says, once a run: reprotest takes that build as
# its control. What the tarball holds is checked elsewhere: its members and .commit by the release's
# checks (test_made_release.py, in packages), its bytes as das's commit's by verify-source (in
# packages), its parts as every top of the checkout but .ci/, and which commit a tarball names, made
# from checkouts of every kind, by the release tool's own tests (test_source.py).
make_packages
cmake --workflow --preset release >/dev/null
cmake --preset dynamic >/dev/null
cmake --build --preset dynamic >/dev/null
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
