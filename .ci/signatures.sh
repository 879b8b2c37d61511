# Stage signatures: a release signed as the releases page shows (sign_release) verifies as a user
# checks it, with the page's commands; every signature verifies with two OpenPGP implementations,
# gpgv and Sequoia's sqv, or with minisign, and each of them refuses a signed file with one byte
# changed. The signatures sit beside the packages and change none of them.
sign_release
version=$(version)
signed=$release/source/$packages
# What the release announcement publishes, from the releaser's own keys, never from the downloads.
DAS_FINGERPRINT=$(GNUPGHOME=$release/home/.gnupg gpg --with-colons --list-secret-keys | sed -n 's/^fpr:::::::::\([0-9A-F]*\):$/\1/p' | sed -n 1p)
DAS_MINISIGN_KEY=$(tail -n 1 "$release/home/.minisign/minisign.pub")
export DAS_FINGERPRINT DAS_MINISIGN_KEY
# The releaser's keyring also holds a colleague's key of the same address: only the releaser's is
# exported and named in the PKGBUILD.
mkdir -m 700 "$scratch/show-keys"
said "$signed/das-release-key.asc: the keys it holds, by fingerprint" \
  "$(gpg --homedir "$scratch/show-keys" --show-keys --with-colons "$signed/das-release-key.asc" 2>/dev/null |
     sed -n 's/^fpr:::::::::\([0-9A-F]*\):$/\1/p')" "$DAS_FINGERPRINT"
has_line "$release/source/build/package/aur/PKGBUILD" "$(cat "$release/source/build/package/aur/PKGBUILD")" \
  -xF "validpgpkeys=('$DAS_FINGERPRINT') # $(facts vendor)"

# The downloads, checked as the page shows by a user who has none of the releaser's keys, with the
# fingerprint as gpg prints it, in groups; then the same downloads attacked: a package changed,
# SHA256SUMS written again for it and signed with another key, which is added to
# das-release-key.asc and replaces das-release.pub. The attacker's key has the project's name and
# address, or a user ID that holds VALIDSIG and the published fingerprint, or that fingerprint alone:
# each route refuses them all, though the keys that lie beside the files take them. So does each
# given another, an empty or a malformed fingerprint, without an error of its own. Every command
# runs twice in the same directory, as a user who checks the next release there does.
attack() { # the downloads attacked in the directory $1 by a key whose user ID is $2
  mkdir -p "$1/gnupg" "$1/attacker/.minisign"
  chmod 700 "$1/gnupg" "$1/attacker"
  cp "$signed"/* "$1/"
  (export GNUPGHOME=$1/attacker
   new_key "$2"
   minisign -G -W -p "$GNUPGHOME/.minisign/minisign.pub" -s "$GNUPGHOME/.minisign/minisign.key" >/dev/null
   cd "$1"
   printf 'x' >>"das_${version}_amd64.deb"
   sum=$(sha256sum "das_${version}_amd64.deb" | cut -c1-64)
   sed -i "s/^[0-9a-f]\{64\}  das_${version}_amd64\.deb\$/$sum  das_${version}_amd64.deb/" SHA256SUMS
   sha256sum --quiet --strict -c SHA256SUMS
   gpg --armor --export >>das-release-key.asc
   gpg --batch --quiet --yes --armor --detach-sign SHA256SUMS
   minisign -S -s "$GNUPGHOME/.minisign/minisign.key" -m SHA256SUMS -x SHA256SUMS.minisig >/dev/null
   cp "$GNUPGHOME/.minisign/minisign.pub" das-release.pub
   gpgconf --kill gpg-agent)
}
# The page's routes that take the download in the directory $1, as the user's shell has it, a name
# each; what each said is in $1/said.<route>. A route says its verdict as it takes or refuses it,
# and checks the downloads with sha256sum only once it has taken them.
routes_taking() {
  set +o pipefail # as in the user's shell: a pipe's status is its last command's
  cd "$1" && export GNUPGHOME="$1/gnupg"
  shown "das_verdict() { " >/dev/null
  shown "gpg --dearmor <das-release-key.asc >das-release-key.gpg" >/dev/null
  route sqv "SHA256SUMS: signed by the das release key $DAS_FINGERPRINT" "SHA256SUMS: NOT signed by the das release key " \
    shown "sqv --keyring das-release-key.asc SHA256SUMS.asc SHA256SUMS | das_verdict SHA256SUMS && sha256sum -c --ignore-missing SHA256SUMS"
  route gpgv "SHA256SUMS: signed by the das release key $DAS_FINGERPRINT" "SHA256SUMS: NOT signed by the das release key " \
    shown "gpgv --status-fd 1 --keyring ./das-release-key.gpg SHA256SUMS.asc SHA256SUMS | das_verdict SHA256SUMS && sha256sum -c --ignore-missing SHA256SUMS"
  route minisign "Signature and comment signature verified" "" \
    shown "minisign -V -P \"\$DAS_MINISIGN_KEY\" -m SHA256SUMS && sha256sum -c --ignore-missing SHA256SUMS"
}
# Runs the route (the command after the first three arguments), named $1, and prints its name if it
# takes the download: then it said $2, a whole line, and sha256sum passed every package it checked;
# else it said a line that begins with $3 (or, where that is empty, a reason on its standard error),
# and sha256sum checked nothing.
route() {
  local name=$1 good=$2 bad=$3 said=said.$1
  shift 3
  if "$@" >"$said" 2>"$said.err"; then
    grep -Fx -- "$good" "$said" >/dev/null && grep -E ": OK\$" "$said" >/dev/null ||
      { echo "$name took the download without saying \"$good\" and checking it:"; cat "$said" "$said.err"; return 1; } >&2
    echo "$name"
  else
    if [ -n "$bad" ]; then grep -F -- "$bad" "$said" >/dev/null; else [ -s "$said.err" ]; fi &&
      ! grep -E ": (OK|FAILED)\$" "$said" >/dev/null ||
      { echo "$name refused the download without saying why, or checked it all the same:"; cat "$said" "$said.err"; return 1; } >&2
  fi
  cat "$said.err" >>errors
}
downloads=$scratch/downloads
mkdir -p "$downloads/gnupg"
chmod 700 "$downloads/gnupg"
cp "$signed"/* "$downloads/"
attackers=("$maintainer" "$(facts vendor) (VALIDSIG $DAS_FINGERPRINT) <$contact>"
           "$DAS_FINGERPRINT")
for i in "${!attackers[@]}"; do attack "$scratch/attacked-$i" "${attackers[$i]}"; done
grouped=$(sed 's/..../& /g; s/ $//' <<<"$DAS_FINGERPRINT")
for dir in "$downloads" "$scratch"/attacked-*; do
  for run in 1 2; do
    took=$(DAS_FINGERPRINT=$grouped
      shown "DAS_FINGERPRINT=\$(printf '%s' \"\$DAS_FINGERPRINT\" | tr -d ' ' | tr a-f A-F)" >/dev/null
      said "the fingerprint in gpg's groups, its blanks taken out" "$DAS_FINGERPRINT" "${grouped// /}"
      routes_taking "$dir"
      # The keys beside the files take the attacked download all the same.
      gpgv --quiet --keyring ./das-release-key.gpg SHA256SUMS.asc SHA256SUMS 2>/dev/null
      minisign -V -q -p das-release.pub -m SHA256SUMS)
    if [ "$dir" = "$downloads" ]; then expected="sqv gpgv minisign"; else expected=""; fi
    test "$(echo $took)" = "$expected" ||
      { echo "$dir: taken by the page's routes ${took:-(none)}, not ${expected:-none} (run $run)"; exit 1; }
  done
  # An attacked download's OpenPGP routes name the key that did sign it.
  if [ "$dir" != "$downloads" ]; then
    grep -E "^SHA256SUMS: NOT signed by the das release key $DAS_FINGERPRINT: signed only by [0-9A-F]{40}\$" \
      "$dir/said.sqv" "$dir/said.gpgv" | grep -v "by $DAS_FINGERPRINT\$" | wc -l | grep -x 2 >/dev/null ||
      { echo "$dir: the verdicts do not name the attacker's key:"; cat "$dir/said.sqv" "$dir/said.gpgv"; exit 1; }
  fi
done
rm -f "$downloads/errors"
# Another fingerprint (the published one backwards), an empty one and malformed ones: the OpenPGP
# routes refuse each, saying why, and minisign takes the release.
for fingerprint in "$(rev <<<"$DAS_FINGERPRINT")" "" "$grouped" "${DAS_FINGERPRINT:0:39}" "${DAS_FINGERPRINT,,}"; do
  took=$(DAS_FINGERPRINT=$fingerprint routes_taking "$downloads")
  test "$took" = minisign || { echo "the fingerprint '$fingerprint' taken by ${took:-(none)}, not by minisign alone"; exit 1; }
  if [ -z "$fingerprint" ]; then why="(DAS_FINGERPRINT is empty): signed only by $DAS_FINGERPRINT"; else why="$fingerprint: signed only by $DAS_FINGERPRINT"; fi
  grep -Fx "SHA256SUMS: NOT signed by the das release key $why" "$downloads/said.sqv" "$downloads/said.gpgv" | wc -l | grep -x 2 >/dev/null ||
    { echo "the fingerprint '$fingerprint': the verdicts do not say \"$why\""; cat "$downloads/said.sqv" "$downloads/said.gpgv"; exit 1; }
done
took=$(DAS_MINISIGN_KEY="" routes_taking "$downloads")
test "$(echo $took)" = "sqv gpgv" || { echo "an empty minisign key taken by ${took:-(none)}, not by sqv and gpgv alone"; exit 1; }
if grep -E '^(grep|[mg]?awk|tr): ' "$downloads/errors"; then echo "a route above erred rather than refused"; exit 1; fi
(cd "$downloads"
 shown "das_verdict() { " >/dev/null
 shown "sqv --keyring das-release-key.asc das-$version.tar.gz.asc das-$version.tar.gz | das_verdict das-$version.tar.gz" >"$scratch/said"
 has_line "the page's sqv route" "$(cat "$scratch/said")" -Fx "das-$version.tar.gz: signed by the das release key $DAS_FINGERPRINT"
 shown "minisign -V -P \"\$DAS_MINISIGN_KEY\" -m das-$version.provenance.json" >/dev/null)
echo "each route of the page takes the release, twice, saying so, and refuses each attacked download, which the keys beside it take, and another, an empty or a malformed key, saying why"

# The releaser's key revoked, its revocation in the key file: both OpenPGP routes refuse the release.
# The key expired since it signed (two days after the expiry the page's command gave it): both take it.
(export GNUPGHOME=$scratch/revoking
 cp -r "$release/home/.gnupg" "$GNUPGHOME"
 rm -f "$GNUPGHOME"/S.*
 mkdir -p "$scratch/revoked"
 cp -r "$downloads"/. "$scratch/revoked/"
 sed 's/^:-----BEGIN/-----BEGIN/' "$GNUPGHOME/openpgp-revocs.d/$DAS_FINGERPRINT.rev" | gpg --batch --quiet --import 2>/dev/null
 gpg --armor --export "$DAS_FINGERPRINT" >"$scratch/revoked/das-release-key.asc"
 gpgconf --kill gpg-agent)
took=$(routes_taking "$scratch/revoked")
test "$took" = minisign || { echo "a revoked key's release taken by ${took:-(none)}, not by minisign alone"; exit 1; }
has_line "$scratch/revoked/said.gpgv" "$(cat "$scratch/revoked/said.gpgv")" \
  -Fx "SHA256SUMS: NOT signed by the das release key $DAS_FINGERPRINT: a key that signed it is revoked"
# Revoked as superseded, a soft revocation: sqv takes what the key signed before it, as OpenPGP
# says, and das_verdict refuses gpgv's all the same; the page says so.
(export GNUPGHOME=$scratch/superseding
 cp -r "$release/home/.gnupg" "$GNUPGHOME"
 rm -f "$GNUPGHOME"/S.*
 mkdir -p "$scratch/superseded"
 cp -r "$downloads"/. "$scratch/superseded/"
 printf 'y\n2\nsuperseded by a new key\n\ny\n' |
   gpg --no-batch --yes --no-tty --command-fd 0 --output "$GNUPGHOME/superseded.rev" --gen-revoke "$DAS_FINGERPRINT" >/dev/null 2>&1
 gpg --batch --quiet --import "$GNUPGHOME/superseded.rev" 2>/dev/null
 gpg --armor --export "$DAS_FINGERPRINT" >"$scratch/superseded/das-release-key.asc"
 gpgconf --kill gpg-agent)
took=$(routes_taking "$scratch/superseded")
test "$(echo $took)" = "sqv minisign" ||
  { echo "a release whose key was revoked as superseded taken by ${took:-(none)}, not by sqv and minisign alone"; exit 1; }
grep -Fx "SHA256SUMS: NOT signed by the das release key $DAS_FINGERPRINT: a key that signed it is revoked" "$scratch/superseded/said.gpgv" >/dev/null ||
  { echo "gpgv's verdict on a key revoked as superseded:"; cat "$scratch/superseded/said.gpgv"; exit 1; }
expires=$(gpg --homedir "$scratch/show-keys" --show-keys --with-colons "$signed/das-release-key.asc" 2>/dev/null | awk -F: '$1 == "pub" { print $7 }')
[ -n "$expires" ] || { echo "the page's command made a key that never expires"; exit 1; }
took=$(export LD_PRELOAD=$(dpkg -L libfaketime | grep '/libfaketime\.so\.1$') FAKETIME=+$(((expires - $(date +%s)) / 86400 + 2))d
       routes_taking "$downloads"
       gpgv --status-fd 1 --keyring ./das-release-key.gpg SHA256SUMS.asc SHA256SUMS 2>/dev/null | grep '^\[GNUPG:\] EXPKEYSIG ' >/dev/null)
test "$(echo $took)" = "sqv gpgv minisign" || { echo "a release whose key expired since taken by ${took:-(none)}, not by every route"; exit 1; }
echo "a revoked key's signatures refused by both OpenPGP routes, one revoked as superseded by gpgv's alone;" \
  "an expired key's made while it was valid taken by both"

# Signing with two secret keys of the address in the keyring stops, naming both, and writes nothing;
# so does signing that fails halfway, at a minisign key that is no key, once the OpenPGP signatures
# are made.
(export HOME=$release/home GNUPGHOME=$release/home/two-keys
 cp -r "$HOME/.gnupg" "$GNUPGHOME"
 rm -f "$GNUPGHOME"/S.*
 new_key
 cd "$release/source"
 rm build/package/packages/*.asc build/package/packages/*.minisig build/package/packages/das-release.pub
 before=$(ls -lA --full-time build/package)$(ls -l --full-time build/package/packages)
 if release/das-release sign --openpgp-key "$contact" >"$HOME/two-keys.log" 2>&1; then
   echo "signed with two secret keys of the address"; exit 1
 fi
 said "build/package, after signing stopped" "$(ls -lA --full-time build/package)$(ls -l --full-time build/package/packages)" "$before"
 tr -s " \n" "  " <"$HOME/two-keys.log" | grep "holds 2 secret keys of that name that can sign ($DAS_FINGERPRINT, [0-9A-F]\{40\})\|holds 2 secret keys of that name that can sign ([0-9A-F]\{40\}, $DAS_FINGERPRINT)" >/dev/null ||
   { cat "$HOME/two-keys.log"; exit 1; }
 gpgconf --kill gpg-agent
 rm -rf "$GNUPGHOME"
 export GNUPGHOME=$HOME/.gnupg
 echo "no key" >"$HOME/not-a-key"
 if release/das-release sign --openpgp-key "$contact" --minisign-key "$HOME/not-a-key" >"$HOME/halfway.log" 2>&1; then
   echo "signed with a minisign key that is no key"; exit 1
 fi
 grep -F "Nothing is signed" "$HOME/halfway.log" >/dev/null || { cat "$HOME/halfway.log"; exit 1; }
 said "build/package, after signing stopped" "$(ls -lA --full-time build/package)$(ls -l --full-time build/package/packages)" "$before"
 # A minisign key made by the page's command, at the top of the tree, with a password; given the
 # wrong one, signing has said what minisign asked it for, then says which step failed, and writes
 # nothing. The key's files are in minisign's directory, none in the tree.
 mkdir "$HOME/protected"
 printf 'right\nright\n' | HOME=$HOME/protected shown "minisign -G -p ~/.minisign/minisign.pub -s ~/.minisign/minisign.key" >/dev/null
 not_there minisign.pub "signing stopped"
 key=$HOME/protected/.minisign/minisign.key
 if echo wrong | release/das-release sign --openpgp-key "$contact" --minisign-key "$key" >"$HOME/password.log" 2>&1; then
   echo "signed with a wrong password"; exit 1
 fi
 said=$(tr -s ' \n' '  ' <"$HOME/password.log")
 for words in "-- Signing SHA256SUMS with the minisign key $key (minisign asks for its password, if it has one)" \
              "Wrong password for that key" \
              "Nothing is signed: signing SHA256SUMS with the minisign key $key failed; minisign ended with status 2, for the reason it gave above."; do
   grep -F -- "$words" <<<"$said" >/dev/null || { echo "signing with a wrong password did not say: $words"; cat "$HOME/password.log"; exit 1; }
 done
 if grep -F "'-S'" "$HOME/password.log"; then echo "signing with a wrong password said a command as a list"; exit 1; fi
 said "build/package, after signing stopped" "$(ls -lA --full-time build/package)$(ls -l --full-time build/package/packages)" "$before"
 # A package changed since SHA256SUMS was written: signing checks every digest first.
 cp "build/package/packages/das-$version-1.x86_64.rpm" "$HOME/rpm"
 printf 'x' >>"build/package/packages/das-$version-1.x86_64.rpm"
 before=$(ls -lA --full-time build/package)$(ls -l --full-time build/package/packages)
 if release/das-release sign --openpgp-key "$contact" >"$HOME/changed.log" 2>&1; then
   echo "signed a SHA256SUMS that does not match a package"; exit 1
 fi
 grep -F "Nothing is signed: SHA256SUMS does not match the files beside it" "$HOME/changed.log" >/dev/null || { cat "$HOME/changed.log"; exit 1; }
 grep -F "das-$version-1.x86_64.rpm: FAILED" "$HOME/changed.log" >/dev/null || { cat "$HOME/changed.log"; exit 1; }
 said "build/package, after signing stopped" "$(ls -lA --full-time build/package)$(ls -l --full-time build/package/packages)" "$before"
 cp -p "$HOME/rpm" "build/package/packages/das-$version-1.x86_64.rpm"
 cp "$downloads"/*.asc "$downloads"/*.minisig "$downloads/das-release.pub" build/package/packages/)
echo "two secret keys of the address, a minisign key that is no key, a wrong password or a package changed since SHA256SUMS: signing stops, naming why, and writes nothing"

# Every signature, by every verifier that reads its kind; then each refuses the signed file with
# its middle byte changed.
cd "$downloads"
verifies() { # whether the verifier $1 takes $2 for a signature of the file $3
  case $1 in
    gpgv) gpgv --quiet --keyring ./das-release-key.gpg "$2" "$3" 2>/dev/null ;;
    sqv) sqv --keyring das-release-key.asc "$2" "$3" >/dev/null 2>&1 ;;
    minisign) minisign -V -q -p das-release.pub -x "$2" -m "$3" 2>/dev/null ;;
  esac
}
flipped() { # the file $1 with its middle byte changed, as flipped/$1
  local size offset byte
  mkdir -p flipped
  cp "$1" flipped/
  size=$(stat -c %s "$1")
  offset=$((size / 2))
  byte=$(od -An -tu1 -j "$offset" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="flipped/$1" bs=1 seek="$offset" conv=notrunc status=none
  if cmp -s "$1" "flipped/$1"; then echo "flipped/$1: unchanged"; exit 1; fi
}
expected=(SHA256SUMS.asc SHA256SUMS.minisig "das-$version.tar.gz.asc" "das-$version.provenance.json.asc"
          "das-$version.provenance.json.minisig")
diff <(ls -1 | grep -E '\.(asc|minisig)$' | grep -vx das-release-key.asc) <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
for signature in "${expected[@]}"; do
  file=${signature%.*}
  case $signature in
    *.asc) verifiers="gpgv sqv" ;;
    *.minisig) verifiers=minisign ;;
  esac
  flipped "$file"
  for verifier in $verifiers; do
    verifies "$verifier" "$signature" "$file" || { echo "$verifier: $signature does not verify $file"; exit 1; }
    if verifies "$verifier" "$signature" "flipped/$file"; then
      echo "$verifier took flipped/$file for $signature's"; exit 1
    fi
  done
  echo "$signature: verified by $verifiers; each refuses $file with a byte changed"
done
cd "$top"
# Signing changed no package, and no secret key is in the release, the source or a package.
(cd "$signed" && sha256sum --quiet --strict -c SHA256SUMS)
diff <(cd "$packages" && sha256sum -- $(release_files .)) <(cd "$signed" && sha256sum -- $(release_files .))
secret=(-e 'BEGIN PGP PRIVATE[ ]KEY' -e 'minisign encrypted secret[ ]key')
if grep -rl "${secret[@]}" "$signed" "$release/source/build/package/aur" || git ls-files -z | xargs -0 grep -l "${secret[@]}"; then
  echo "a secret key above"; exit 1
fi
# The release's own checks of a signed release: every file it signs signed, each signature the release
# key's (gpgv's VALIDSIG its primary key's fingerprint), and nothing else beside it.
python3 -m pytest -q -p no:cacheprovider release/tests --release "$signed" -k test_made_release
echo "signed by $DAS_FINGERPRINT (OpenPGP) and $(tail -n 1 "$signed/das-release.pub") (minisign)"
