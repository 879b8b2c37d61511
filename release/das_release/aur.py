"""The Arch Linux package's files for the AUR, once the release is signed: the PKGBUILD, for the
release's source tarball and the key that signed it, its .SRCINFO (makepkg's, and makepkg does not
run as root), and that key as keys/pgp/<fingerprint>.asc, where the AUR keeps the keys its PKGBUILDs
name. Every text the PKGBUILD takes from the release is one shell word, quoted as the shell reads it.
All it needs is checked before anything is written, a failed run leaves the AUR's directory as it
found it, and each step says what it does and, when it fails, why, in the words of the tool that
failed. It needs no home directory: gpg reads the key in a home of its own."""
import getpass
import os
import shutil
import subprocess

from . import quote, release as releases
from .stage import sha256

PKGBUILD = """\
# Maintainer: {maintainer_comment}
# Written by release/das-release aur for the release as signed, with the tarball's checksum and the
# key that signed it.
pkgname=das
pkgver={version}
pkgrel=1
pkgdesc={summary}
arch=({architectures})
url={homepage}
license=(ISC)
depends=(glibc)
makedepends=(cmake python)
checkdepends=(gtest)
source=({tarball_url}{{,.asc}})
sha256sums=({sha256}
            'SKIP')
validpgpkeys=({fingerprint}) # The das developers

# Linked against Arch's glibc, so that its updates reach das; built with makepkg's flags alone. The
# documentation directory holds only the licence, which Arch keeps under /usr/share/licenses.
build() {{
  cmake -S "das-$pkgver" -B build -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \\
    -DCMAKE_INSTALL_DOCDIR=share/licenses/$pkgname -DDAS_STATIC=OFF
  cmake --build build
}}

check() {{
  cmake -S "das-$pkgver" -B build -DBUILD_TESTING=ON
  cmake --build build
  ctest --test-dir build --output-on-failure
}}

package() {{
  DESTDIR="$pkgdir" cmake --install build
}}
"""


def pkgbuild(record, architectures, sha256, fingerprint):
    source = "%s/releases/" % record["homepage"]
    return PKGBUILD.format(
        maintainer_comment=record["maintainer"].replace("\n", " "), version=quote.shell(record["version"]),
        summary=quote.shell(record["summary"]), architectures=" ".join(quote.shell(a) for a in architectures),
        homepage=quote.shell(record["homepage"]),
        # The tarball's address, its version from pkgver as makepkg expects.
        tarball_url=quote.shell(source) + '"das-$pkgver.tar.gz"', sha256=quote.shell(sha256),
        fingerprint=quote.shell(fingerprint))


def write(release_json, aur):
    if os.getuid() == 0:
        raise SystemExit("makepkg does not run as root: run release/das-release aur as a user")
    # The AUR's files are made beside it and then put in its place: this user must be able to write there.
    for directory in (os.path.dirname(aur), aur):
        if os.path.exists(directory) and not os.access(directory, os.W_OK | os.X_OK):
            raise SystemExit("%s: %s cannot write there, where the AUR's files go. Run this as the user who made the "
                             "packages, or name a directory of your own: release/das-release aur --aur <directory>"
                             % (directory, getpass.getuser()))
    if not shutil.which("makepkg"):
        raise SystemExit("The AUR's .SRCINFO is makepkg's, and there is no makepkg (Debian: makepkg)")
    record = releases.read(release_json)
    packages = record["packages"]
    for name in (record["source"], record["source"] + ".asc", "das-release-key.asc"):
        if not os.path.exists(os.path.join(packages, name)):
            raise SystemExit("%s: not there; sign the release first (release/das-release sign)"
                             % os.path.join(packages, name))
    aside, home = aur + ".new", aur + ".gnupg"
    for directory in (aside, home):
        shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(home, mode=0o700)

    def fail(text):
        for directory in (aside, home):
            shutil.rmtree(directory, ignore_errors=True)
        raise SystemExit(text + "; nothing is written")

    key = os.path.join(packages, "das-release-key.asc")
    print("-- Reading the release key, " + key, flush=True)
    said = subprocess.run(["gpg", "--homedir", home, "--batch", "--with-colons", "--show-keys", key],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    shutil.rmtree(home, ignore_errors=True)
    if said.returncode:
        fail("gpg could not read %s (%d):\n%s" % (key, said.returncode, said.stderr))
    fingerprint = next((line.split(":")[9] for line in said.stdout.splitlines() if line.startswith("fpr:")), "")
    if not fingerprint:
        fail(key + ": no OpenPGP key in it")
    digest = sha256(os.path.join(packages, record["source"]))
    # Arch Linux's names for the machines of the builds, each once.
    architectures = list(dict.fromkeys(row["arch"] for row in releases.table_of(record).builds if row["arch"]))
    print("-- Writing the PKGBUILD, for %s and the key %s" % (record["source"], fingerprint), flush=True)
    os.makedirs(os.path.join(aside, "keys", "pgp"))
    with open(os.path.join(aside, "PKGBUILD"), "w", encoding="utf-8") as file:
        file.write(pkgbuild(record, architectures, digest, fingerprint))
    shutil.copyfile(key, os.path.join(aside, "keys", "pgp", fingerprint + ".asc"))
    print("-- makepkg --printsrcinfo: writing the .SRCINFO, as makepkg reads the PKGBUILD (it takes a while)", flush=True)
    with open(os.path.join(aside, ".SRCINFO"), "w", encoding="utf-8") as srcinfo:
        made = subprocess.run(["makepkg", "--printsrcinfo"], cwd=aside, stdout=srcinfo, stderr=subprocess.PIPE,
                              universal_newlines=True)
    if made.returncode:
        fail("makepkg --printsrcinfo could not write the .SRCINFO (%d):\n%s" % (made.returncode, made.stderr))
    shutil.rmtree(aur, ignore_errors=True)
    os.rename(aside, aur)
    print("-- The AUR's PKGBUILD and .SRCINFO, for the key %s, are in %s." % (fingerprint, aur))
