"""The Arch Linux package's files for the AUR, once the release is signed: the PKGBUILD, for the
release's source tarball and the key that signed it, its .SRCINFO (makepkg's, and makepkg does not
run as root), and that key as keys/pgp/<fingerprint>.asc, where the AUR keeps the keys its PKGBUILDs
name. Every text the PKGBUILD takes from the release is one shell word, quoted as the shell reads it.
It writes only those files, into a directory that is a git clone (the AUR repository's), empty, new
or holding nothing else, and refuses any other. All it needs is checked before anything is written
(SHA256SUMS against the files, the tarball's signature against the release key), a failed run
leaves the AUR's directory as it found it, and each step says what it does and, when it fails, why,
in the words of the tool that failed. It needs no home directory: gpg reads the key in a home of
its own."""
import getpass
import os
import shutil
import subprocess
import tempfile

from . import quote, release as releases, table
from .programs import environment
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
license=({licence})
depends=(glibc)
makedepends=(cmake python)
checkdepends=(gtest)
source=({tarball_url}
        {signature_url})
sha256sums=({sha256}
            'SKIP')
validpgpkeys=({fingerprint}) # {vendor}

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
    source = record["releases"]
    return PKGBUILD.format(
        licence=quote.shell(record["licence"]), vendor=record["vendor"].replace("\n", " "),
        maintainer_comment=record["maintainer"].replace("\n", " "), version=quote.shell(record["version"]),
        summary=quote.shell(record["summary"]), architectures=" ".join(quote.shell(a) for a in architectures),
        homepage=quote.shell(record["homepage"]),
        # Each file's name, then its address, its version from pkgver as makepkg expects: makepkg
        # takes what comes before the first :: as the name, so an address with :: in it stays whole.
        tarball_url='"das-$pkgver.tar.gz::"' + quote.shell(source) + '"das-$pkgver.tar.gz"',
        signature_url='"das-$pkgver.tar.gz.asc::"' + quote.shell(source) + '"das-$pkgver.tar.gz.asc"',
        sha256=quote.shell(sha256),
        fingerprint=quote.shell(fingerprint))


# What the step writes in the AUR's directory: these, and the release key as keys/pgp/<fingerprint>.asc;
# all else there (a clone's .git, a file of the maintainer's, a co-maintainer's key) it leaves as it is.
WRITTEN = ("PKGBUILD", ".SRCINFO")
# What a directory that is no clone may hold, for the step to write in it again.
OURS = WRITTEN + ("keys",)


def _writable(aur):
    """The AUR's directory, or the one it will be made in, is this user's to write."""
    directory = aur if os.path.exists(aur) else os.path.dirname(aur)
    if not os.access(directory, os.W_OK | os.X_OK):
        raise SystemExit("%s: %s cannot write there, where the AUR's files go. Run this as the user who made the "
                         "packages, or name a directory of your own: release/das-release aur --aur <directory>"
                         % (directory, getpass.getuser()))


def _ours(aur):
    """A directory the step may write in: none yet, an empty one, a git clone (the AUR repository's),
    or one that holds only what the step writes."""
    if not os.path.exists(aur):
        return
    if not os.path.isdir(aur):
        raise SystemExit("%s: not a directory; name a directory for the AUR's files with --aur" % aur)
    if os.path.exists(os.path.join(aur, ".git")):
        return
    others = sorted(set(os.listdir(aur)) - set(OURS))
    if others:
        raise SystemExit("%s: neither a git clone nor a directory this step wrote: it holds %s. Name the clone of "
                         "the AUR's repository, an empty directory or a new one with --aur; nothing is written"
                         % (aur, ", ".join(others[:5])))


def _signed(packages, record, home):
    """SHA256SUMS matches the files beside it, and the source tarball's signature is good and made by
    the release key: gives that key's fingerprint."""
    from .sign import checked_sums
    checked_sums(packages)
    key = os.path.join(packages, "das-release-key.asc")
    print("-- Reading the release key, " + key, flush=True)
    env = environment(GNUPGHOME=home)
    # Public keys only: no agent is started, which would leave its sockets in the home.
    listed = subprocess.run(["gpg", "--batch", "--no-autostart", "--with-colons", "--import-options", "show-only",
                             "--import", key],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, env=env)
    if listed.returncode:
        raise SystemExit("gpg could not read %s (%d):\n%s" % (key, listed.returncode, listed.stderr))
    keys = [line.split(":")[9] for line in listed.stdout.splitlines() if line.startswith("fpr:")][:1]
    if not keys:
        raise SystemExit(key + ": no OpenPGP key in it")
    fingerprint = keys[0]
    # A key revoked (its revocation in the file) or expired: makepkg would refuse its signature, and
    # a downloader's check of the release refuses a revoked one.
    validity = [line.split(":")[1] for line in listed.stdout.splitlines() if line.startswith("pub:")][:1]
    if validity and validity[0] in ("r", "e"):
        raise SystemExit("%s: the release key %s is %s, so the AUR's files are not written for it: sign the release "
                         "with a valid key (release/das-release sign)"
                         % (key, fingerprint, "revoked" if validity[0] == "r" else "expired"))
    tarball = os.path.join(packages, record["source"])
    print("-- Checking the signature of %s by the key %s" % (tarball, fingerprint), flush=True)
    subprocess.run(["gpg", "--batch", "--no-autostart", "--quiet", "--import", key], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env)
    verified = subprocess.run(["gpg", "--batch", "--no-autostart", "--status-fd", "1", "--verify", tarball + ".asc",
                               tarball],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, env=env)
    signers = [line.split()[-1] for line in verified.stdout.splitlines() if line.startswith("[GNUPG:] VALIDSIG ")]
    if verified.returncode or signers != [fingerprint]:
        raise SystemExit("%s.asc: not a good signature of %s by the release key %s (gpg: %s); sign the release "
                         "again (release/das-release sign)" % (tarball, tarball, fingerprint,
                                                               verified.stderr.strip().replace("\n", " ")))
    return fingerprint


def write(release_json, aur):
    if os.getuid() == 0:
        raise SystemExit("makepkg does not run as root: run release/das-release aur as a user")
    aur = os.path.abspath(aur)
    _writable(aur)
    _ours(aur)
    if not shutil.which("makepkg"):
        raise SystemExit("The AUR's .SRCINFO is makepkg's, and there is no makepkg (Debian: makepkg)")
    record = releases.read(release_json)
    packages = record["packages"]
    for name in (record["source"], record["source"] + ".asc", "das-release-key.asc", "SHA256SUMS"):
        if not os.path.exists(os.path.join(packages, name)):
            raise SystemExit("%s: not there; sign the release first (release/das-release sign)"
                             % os.path.join(packages, name))
    made = not os.path.exists(aur)
    os.makedirs(aur, exist_ok=True)
    # Made aside, in the directory itself (so that each move is a rename), and removed whatever
    # happens; a directory the step made for it goes too.
    aside = tempfile.mkdtemp(prefix=".das-aur.", dir=aur)
    try:
        # gpg's home, apart from the AUR's directory, and removed whatever gpg left in it.
        home = tempfile.mkdtemp(prefix="das-aur-gnupg.")
        try:
            fingerprint = _signed(packages, record, home)
        finally:
            shutil.rmtree(home, ignore_errors=True)
        digest = sha256(os.path.join(packages, record["source"]))
        # Arch Linux's names for the machines of the builds, each once.
        architectures = list(dict.fromkeys(row["arch"] for row in table.Table().builds if row["arch"]))
        print("-- Writing the PKGBUILD, for %s and the key %s" % (record["source"], fingerprint), flush=True)
        new = os.path.join(aside, "new")
        os.makedirs(os.path.join(new, "keys", "pgp"))
        with open(os.path.join(new, "PKGBUILD"), "w", encoding="utf-8") as file:
            file.write(pkgbuild(record, architectures, digest, fingerprint))
        shutil.copyfile(os.path.join(packages, "das-release-key.asc"),
                        os.path.join(new, "keys", "pgp", fingerprint + ".asc"))
        print("-- makepkg --printsrcinfo: writing the .SRCINFO, as makepkg reads the PKGBUILD (it starts some 1,500 "
              "processes to read it: ten seconds to a minute)", flush=True)
        with open(os.path.join(new, ".SRCINFO"), "w", encoding="utf-8") as srcinfo:
            done = subprocess.run(["makepkg", "--printsrcinfo"], cwd=new, stdout=srcinfo, stderr=subprocess.PIPE,
                                  universal_newlines=True, env=environment())
        if done.returncode:
            raise SystemExit("makepkg --printsrcinfo could not write the .SRCINFO (%d):\n%s"
                             % (done.returncode, done.stderr))
        # Each file into its place by a rename, which replaces the one there whole.
        os.makedirs(os.path.join(aur, "keys", "pgp"), exist_ok=True)
        for name in WRITTEN + (os.path.join("keys", "pgp", fingerprint + ".asc"),):
            os.rename(os.path.join(new, name), os.path.join(aur, name))
    except BaseException as error:
        shutil.rmtree(aside, ignore_errors=True)
        if made:
            shutil.rmtree(aur, ignore_errors=True)
        if isinstance(error, SystemExit):
            raise SystemExit("%s; nothing is written" % error.code) from None
        raise
    shutil.rmtree(aside)
    print("-- The AUR's PKGBUILD and .SRCINFO, for the key %s, are in %s." % (fingerprint, aur))
