# Stage signatures: a release signed as the releases page shows (sign_release), checked by the
# release's own checks as a user checks it, with the fingerprint and the minisign key that its
# announcement publishes, which come from the releaser's keys, never from the downloads: the page's
# routes take it, every signature is the release key's, each verifier refuses a signed file with a
# byte changed, and no file holds a secret key. The signatures sit beside the packages and change
# none of them; the PKGBUILD names the releaser's key alone, though their keyring also holds a
# colleague's of the same address.
sign_release
signed=$release/source/$packages
PYTHONDONTWRITEBYTECODE=1 python3 -m pytest -q -p no:cacheprovider release/tests --release "$signed" -k "test_made_release or test_verify_download"
has_line "$release/source/build/package/aur/PKGBUILD" "$(cat "$release/source/build/package/aur/PKGBUILD")" \
  -xF "validpgpkeys=('$DAS_FINGERPRINT') # $(facts vendor)"
diff <(cd "$packages" && sha256sum -- $(release_files .)) <(cd "$signed" && sha256sum -- $(release_files .))
if grep -rl -e 'BEGIN PGP PRIVATE[ ]KEY' -e 'minisign encrypted secret[ ]key' "$release/source/build/package/aur"; then
  echo "a secret key above"; exit 1
fi
echo "signed by $DAS_FINGERPRINT (OpenPGP) and $DAS_MINISIGN_KEY (minisign)"
