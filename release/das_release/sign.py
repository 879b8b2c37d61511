"""Signs a release, once the package build has made it, with the releaser's own keys, which never
enter the source or a package: an OpenPGP key of their keyring and a minisign secret key.

Beside the packages it writes detached signatures, which change no package: armoured OpenPGP ones of
SHA256SUMS, the source tarball and the provenance (.asc), and minisign ones of SHA256SUMS and the
provenance (.minisig), and the two public keys (das-release-key.asc, das-release.pub). gpg and
minisign ask for the keys' passphrases as they do. All that signing needs is checked before
anything is written (every file SHA256SUMS lists has the digest it gives), and what it writes is
made aside and moved beside the packages only once all of it is made: a failed run leaves the
packages' directory as it found it."""
import getpass
import os
import shutil
import subprocess
import tempfile

from . import release as releases
from .programs import SIGNER_KEPT, environment


def fail(text):
    raise SystemExit(text)


def signing_key(key):
    """The fingerprint of the one secret key that `key` names and that can sign: a keyring may hold
    other keys of the same address (a colleague's, or an old one after a rotation), and the
    signatures, the published key and the PKGBUILD must all name the same one."""
    said = subprocess.run(["gpg", "--batch", "--with-colons", "--list-secret-keys", "--", key],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True,
                          env=environment(kept=SIGNER_KEPT)).stdout
    candidates, signer = [], False
    for line in said.splitlines():
        fields = line.split(":")
        if fields[0] == "sec" and len(fields) > 11:
            # Not revoked, expired, invalid or disabled, and able to sign (a capital S: the key as a whole).
            signer = fields[1] not in ("r", "e", "i", "d") and "S" in fields[11]
        elif fields[0] == "fpr" and len(fields) > 9 and signer:
            candidates.append(fields[9])
            signer = False  # the next fpr is a subkey's
    if not candidates:
        fail("%s: your keyring holds no secret key of that name that can sign (gpg --list-secret-keys lists none "
             "that is not revoked or expired): make the release key as the releasing page shows, or name one your "
             "keyring holds" % key)
    if len(candidates) > 1:
        fail("%s: your keyring holds %d secret keys of that name that can sign (%s): name the one to sign with by "
             "its fingerprint" % (key, len(candidates), ", ".join(candidates)))
    return candidates[0]


def checked_sums(packages):
    """Every file SHA256SUMS lists has the digest it gives, as sha256sum --strict -c says."""
    done = subprocess.run(["sha256sum", "--strict", "--quiet", "-c", "SHA256SUMS"], cwd=packages,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True, env=environment())
    if done.returncode:
        fail("Nothing is signed: SHA256SUMS does not match the files beside it, in %s:\n%s\nMake the release again "
             "(cmake --workflow --preset package)" % (packages, done.stdout.strip()))


def sign(release_json, key, minisign_key):
    record = releases.read(release_json)
    packages = record["packages"]
    if not os.path.exists(minisign_key):
        fail("%s: no minisign secret key there; name it with --minisign-key <file>" % minisign_key)
    for program in ("gpg", "minisign", "sha256sum"):
        if not shutil.which(program):
            fail("Signing needs %s, which is not here" % program)
    for name in ("SHA256SUMS", record["source"], record["provenance"]):
        if not os.path.exists(os.path.join(packages, name)):
            fail("%s: not there; make the release first (cmake --workflow --preset package)" % os.path.join(packages, name))
    if not os.access(packages, os.W_OK | os.X_OK) or not os.access(os.path.dirname(packages), os.W_OK | os.X_OK):
        fail("Nothing is signed: %s cannot write in %s or beside it, where the signatures go. Sign as the user who "
             "made the packages" % (getpass.getuser(), packages))
    checked_sums(packages)
    fingerprint = signing_key(key)
    # Made aside, in a directory of its own beside the packages (so that a move is a rename), and
    # removed whatever happens, an interrupt at a prompt included.
    aside = tempfile.mkdtemp(prefix=".signing.", dir=os.path.dirname(packages))
    try:
        _sign(record, packages, aside, fingerprint, minisign_key)
    except KeyboardInterrupt:
        fail("Nothing is signed: interrupted")
    finally:
        shutil.rmtree(aside, ignore_errors=True)
    with open(os.path.join(packages, "das-release.pub"), encoding="utf-8") as file:
        public = file.read().strip().split("\n")[-1]
    print("-- Signed; publish with the release the OpenPGP key's fingerprint, %s, and the minisign public key, %s. "
          "The AUR's files: release/das-release aur, as a user." % (fingerprint, public))


def _sign(record, packages, aside, fingerprint, minisign_key):
    env = environment(kept=SIGNER_KEPT)

    def step(what, command, asks=None):
        """Says what it does before it runs (and, where its tool may ask for a passphrase, that it
        asks: minisign's prompt names no file); a step that fails says which, in words, below the
        reason its tool gave."""
        print("-- %s (%s)" % (what, asks) if asks else "-- " + what, flush=True)
        status = subprocess.run(command, env=env).returncode
        if status:
            fail("Nothing is signed: %s failed; %s ended with status %d, for the reason it gave above."
                 % (what[:1].lower() + what[1:], os.path.basename(command[0]), status))

    made = []
    for name in ("SHA256SUMS", record["source"], record["provenance"]):
        step("Signing %s with the OpenPGP key %s" % (name, fingerprint),
             ["gpg", "--local-user", fingerprint, "--armor", "--detach-sign", "--output",
              os.path.join(aside, name + ".asc"), os.path.join(packages, name)],
             "gpg asks for its passphrase, if it has one")
        made.append(name + ".asc")
    for name in ("SHA256SUMS", record["provenance"]):
        step("Signing %s with the minisign key %s" % (name, minisign_key),
             ["minisign", "-S", "-s", minisign_key, "-m", os.path.join(packages, name), "-x",
              os.path.join(aside, name + ".minisig"), "-t", "das %s: %s" % (record["version"], name)],
             "minisign asks for its password, if it has one")
        made.append(name + ".minisig")
    # The public keys, to publish with the release beside their fingerprint.
    step("Exporting the OpenPGP key %s as das-release-key.asc" % fingerprint,
         ["gpg", "--armor", "--export-options", "export-minimal", "--output", os.path.join(aside, "das-release-key.asc"),
          "--export", fingerprint])
    step("Reading the public key of the minisign key %s" % minisign_key,
         ["minisign", "-R", "-s", minisign_key, "-p", os.path.join(aside, "das-release.pub")],
         "minisign asks for its password once more, if it has one")
    made += ["das-release-key.asc", "das-release.pub"]
    for name in made:
        os.rename(os.path.join(aside, name), os.path.join(packages, name))
