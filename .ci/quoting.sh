# Stage quoting: every text of the project reaches each language as itself. The release is made on
# a copy whose summary and home page (in cmake/project.json) hold ; ' " \ $(...) %{_bindir} %(...)
# [ ] and a letter outside ASCII, and each command in them would leave a file if it ran (the home
# page's without a blank, which an address cannot hold and RPM's URL refuses): the exact
# texts are in the .deb's fields, the RPM's Summary and URL, the PKGBUILD as makepkg reads it, the
# manual page as man renders it, das.exe's version information, every bill and the image's labels,
# and no command ran.
copy=$scratch/quoting
ran=$scratch/ran
mkdir -p "$copy/home"
copy_source "$copy"
summary=$(cat <<EOF
greet; read one "integer", don't answer \\ with it: \$(touch $ran-shell) %{_bindir} %(touch $ran-rpm) [twice] é
EOF
)
home=$(cat <<EOF
https://example.org/d'a"s;\$(touch\${IFS}$ran-url)%{_bindir}%(touch\${IFS}$ran-url-rpm)[x]\\é
EOF
)
jq --arg summary "$summary" --arg home "$home" '.summary = $summary | .homepage = $home' cmake/project.json \
  >"$copy/cmake/project.json"
shared_libc
(cd "$copy" && cmake --workflow --preset package >"$copy/package.log" 2>&1) || { tail -n 40 "$copy/package.log"; exit 1; }
made=$copy/build/package/packages
said "the release.json of the copy: its summary" "$(jq -r .summary "$copy/build/package/release.json")" "$summary"
# Each text where a package's format has it; RPM's summary begins with a capital.
version=$(jq -r .version "$copy/build/package/release.json")
deb=$made/das_${version}_amd64.deb
said "the .deb's Description" "$(dpkg-deb -f "$deb" Description | sed -n 1p)" "$summary"
said "the .deb's Homepage" "$(dpkg-deb -f "$deb" Homepage)" "$home"
rpm=$made/das-$version-1.x86_64.rpm
said "the RPM's Summary" "$(rpm -qp --qf '%{SUMMARY}' "$rpm" 2>/dev/null)" "${summary^}"
said "the RPM's URL" "$(rpm -qp --qf '%{URL}' "$rpm" 2>/dev/null)" "$home"
for bill in "$made"/*.cdx.json; do
  said "$(basename "$bill")" "$(jq -r .metadata.component.description "$bill")" "$summary"
  said "$(basename "$bill")" "$(jq -r '.metadata.component.externalReferences[0].url' "$bill")" "$home"
done
image=$made/das-$version-oci-image.tar
skopeo inspect --raw "oci-archive:$image:das:$version" | jq -r '.manifests[].platform | .architecture + " " + (.variant // "")' |
  while read -r architecture variant; do
    labels=$(skopeo inspect --override-arch "$architecture" ${variant:+--override-variant "$variant"} \
               --config "oci-archive:$image:das:$version" | jq -c .config.Labels)
    said "the $architecture image's description" "$(jq -r '.["org.opencontainers.image.description"]' <<<"$labels")" "$summary"
    said "the $architecture image's source" "$(jq -r '.["org.opencontainers.image.source"]' <<<"$labels")" "$home"
  done
# The manual page as man renders it: its NAME line, whatever man makes of the dash.
name=$(LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$copy/build/package/musl/das.1" 2>/dev/null | sed -n '/^NAME/{n;s/^ *//;p}')
[[ $name == "das "?" $summary" ]] || { echo "the manual page's NAME line: $name"; exit 1; }
# das.exe's version information, as windres reads it back (a quote doubled, a backslash doubled, a
# letter outside ASCII as its code in octal).
description=$(x86_64-w64-mingw32-windres -J coff -O rc -i "$copy/build/package/windows/das.exe" |
              sed -n 's/^ *VALUE "FileDescription", L"\(.*\)"$/\1/p' |
              python3 -c 'import re, sys; t = sys.stdin.read().rstrip("\n"); print(re.sub(r"\\([0-7]{1,6})|\\(.)|\"\"", lambda m: chr(int(m[1], 8)) if m[1] else m[2] if m[2] else "\"", t))')
said "das.exe's FileDescription" "$description" "$summary"
# The PKGBUILD, signed for with keys made here, written by the AUR's step as nobody, as makepkg reads it.
(export GNUPGHOME=$copy/home/.gnupg
 mkdir -m 700 "$GNUPGHOME"
 new_key
 minisign -G -W -p "$copy/home/minisign.pub" -s "$copy/home/minisign.key" >/dev/null
 cd "$copy"
 release/das-release sign --openpgp-key "$contact" --minisign-key "$copy/home/minisign.key" >"$copy/sign.log" 2>&1 ||
   { cat "$copy/sign.log"; exit 1; }
 gpgconf --kill gpg-agent)
chown -R nobody:nogroup "$copy"
chmod 755 "$scratch"
as_nobody /nonexistent 'cd "$1" && release/das-release aur >aur.log 2>&1 || { cat aur.log; exit 1; }
  cd build/package/aur && makepkg --printsrcinfo >srcinfo' "$copy"
srcinfo=$copy/build/package/aur/srcinfo
said "the PKGBUILD's pkgdesc" "$(sed -n 's/^\tpkgdesc = //p' "$srcinfo")" "$summary"
said "the PKGBUILD's url" "$(sed -n 's/^\turl = //p' "$srcinfo")" "$home"
said "the PKGBUILD's source" "$(sed -n 's/^\tsource = //p' "$srcinfo" | sed -n 1p)" \
  "das-$version.tar.gz::$home/releases/das-$version.tar.gz"
# Nothing in them ran.
if ls "$ran"-* 2>/dev/null; then echo "a command above, in the summary or the home page, ran"; exit 1; fi
echo "the summary and the home page, each holding ; ' \" \\ \$(...) %{...} %(...) [ ] and é, as they are in the" \
  ".deb, the RPM, the PKGBUILD, the manual page, das.exe, the $(ls "$made"/*.cdx.json | wc -l) bills and the image; no command in them ran"
