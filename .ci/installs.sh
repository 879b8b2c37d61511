# Stage installs: the README's install commands, as printed. Those that check a download and install
# it, one after another, run from the signed release by the release's own check of them
# (release/tests/test_install.py, which installs the Debian package and the RPM for real and removes
# them, in a mount namespace of its own); here, the image opened as the releases page shows, and
# cmake --install of the build into a /usr/local of its own.
sign_release
cmake --workflow --preset release >/dev/null
PYTHONDONTWRITEBYTECODE=1 python3 -m pytest -q -p no:cacheprovider release/tests --release "$release/source/$packages" -m install
# The image opened without a runtime, as the releases page shows: one machine's image, unpacked.
version=$(version)
mkdir "$scratch/opened"
cp "$packages/das-$version-oci-image.tar" "$scratch/opened/"
(cd "$scratch/opened" &&
 shown "skopeo copy --override-arch amd64 oci-archive:das-$version-oci-image.tar oci:das-image:amd64 && umoci unpack --image das-image:amd64 das-amd64" >/dev/null)
said "das of the image opened by skopeo and umoci, given 5," "$(echo 5 | "$scratch/opened/das-amd64/rootfs/das")" "$(printf 'Hello, world!\ndas 5')"
unshare --mount /bin/bash -euc '
  mount -t tmpfs tmpfs /usr/local
  shown "cmake --install build/release --prefix /usr/local --strip" >/dev/null
  [ -x /usr/local/bin/das ] || { echo "cmake --install put no das in /usr/local/bin"; exit 1; }
  test -z "$(readelf -SW /usr/local/bin/das | grep -F " .symtab ")" || { echo "cmake --install left das unstripped"; exit 1; }
  for file in share/man/man1/das.1 share/doc/das/LICENSE; do
    [ -f "/usr/local/$file" ] || { echo "cmake --install put no $file in /usr/local"; exit 1; }
  done'
echo "installed from the build; the image opened"
