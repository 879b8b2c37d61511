"""A small release signed as the releasing page shows, with keys made for the tests alone, and the
page's checks of a download run on it as printed: what the signing tests and the tests of those
checks are tried on. Nothing here is a package: the files are a few bytes each, and the release's
name and version are the project's, so that the page's commands name them."""
import os
import re
import shutil
import subprocess

import pages
from das_release.facts import read as read_facts
from das_release.table import TOP
from made import ENVIRONMENT, Wrong, run

TOOL = os.path.join(TOP, "release", "das-release")
CONTACT = "das@example.org"


def home(path):
    """A home of its own, its gpg's home inside it, for a releaser, a colleague, an attacker or a user."""
    os.makedirs(os.path.join(path, ".gnupg"), mode=0o700)
    os.chmod(path, 0o700)
    return path


def environment(path, **values):
    """Debian's programs in C's words, with the home `path` and its gpg's home, and the values given."""
    env = dict(ENVIRONMENT, HOME=path, GNUPGHOME=os.path.join(path, ".gnupg"))
    env.update(values)
    return env


def new_key(path, user_id):
    """A new OpenPGP key of the user ID, with no passphrase, in the home `path`; its fingerprint."""
    run(["gpg", "--batch", "--quiet", "--yes", "--passphrase", "", "--quick-gen-key", user_id, "ed25519", "sign", "never"],
        env=environment(path), what=user_id)
    return fingerprints(path)[-1]


def fingerprints(path):
    """The fingerprints of the secret keys in the home `path`'s keyring, primary keys alone."""
    listed = run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], env=environment(path))
    return re.findall(r"^sec:.*\nfpr:::::::::([0-9A-F]{40}):$", listed, re.M)


def stop_agent(path):
    run(["gpgconf", "--kill", "gpg-agent"], env=environment(path), check=False)


class Signed:
    """The release in `top`/source/build/package/packages, signed by the releaser whose home is
    `top`/releaser: their OpenPGP key made by the page's command, beside a colleague's public key of
    the same address, and a minisign key without a password (minisign reads a password from a pipe
    only once, and signing asks three times). The page's own minisign key, made as printed with the
    password "right", is `protected`."""

    def __init__(self, top):
        self.top = top
        self.version = read_facts()["version"]
        self.releaser = home(os.path.join(top, "releaser"))
        # gpg's options make the page's command ask nothing: no passphrase.
        with open(os.path.join(self.releaser, ".gnupg", "gpg.conf"), "w") as conf:
            conf.write("batch\npinentry-mode loopback\npassphrase \n")
        for said in pages.run(pages.section(pages.KEYS_MADE, TOP), self.releaser,
                              environment(self.releaser), input="right\nright\n"):
            if said.status:
                raise Wrong("%s: the page's command failed: %r" % (pages.KEYS_MADE[0], said))
        self.protected = os.path.join(self.releaser, ".minisign", "minisign.key")
        self.fingerprint, = fingerprints(self.releaser)
        # A colleague's key of the same address joins the keyring: signing exports the releaser's alone.
        colleague = home(os.path.join(top, "colleague"))
        new_key(colleague, "The das developers <%s>" % CONTACT)
        run(["gpg", "--batch", "--quiet", "--import"], input=run(["gpg", "--armor", "--export"], env=environment(colleague)),
            env=environment(self.releaser))
        stop_agent(colleague)
        self.minisign_key = os.path.join(top, "minisign.key")
        run(["minisign", "-G", "-W", "-p", os.path.join(top, "minisign.pub"), "-s", self.minisign_key])
        with open(os.path.join(top, "minisign.pub")) as public:
            self.minisign_public = public.read().split("\n")[1]
        self.source = os.path.join(top, "source")
        self.write(self.source)
        self.sign(self.source)
        self.folder = self.packages(self.source)

    def files(self):
        return ["das-%s.tar.gz" % self.version, "das-%s.provenance.json" % self.version,
                "das_%s_amd64.deb" % self.version]

    def packages(self, source):
        return os.path.join(source, "build", "package", "packages")

    def write(self, source):
        """An unsigned release, as the package build leaves it, in the tree `source`."""
        packages = self.packages(source)
        os.makedirs(packages)
        for name in self.files():
            with open(os.path.join(packages, name), "w") as file:
                file.write("%s\n" % name)
        with open(os.path.join(packages, "SHA256SUMS"), "w") as sums:
            sums.write(run(["sha256sum", "--"] + self.files(), cwd=packages))
        with open(os.path.join(source, "build", "package", "release.json"), "w") as record:
            record.write('{"builds": {}, "epoch": 0, "packages": "packages", "provenance": "%s", "source": "%s", '
                         '"source_tree": "../..", "version": "%s"}\n' % (self.files()[1], self.files()[0], self.version))

    def sign(self, source, minisign_key=None, input="", check=True, **values):
        """Signs the release in the tree `source` as the releaser does, with the tool's sign, and
        gives what it said (on both streams)."""
        done = subprocess.run([TOOL, "sign", "--openpgp-key", CONTACT, "--minisign-key",
                               minisign_key or self.minisign_key, "--release",
                               os.path.join(source, "build", "package", "release.json")],
                              env=environment(self.releaser, **values), input=input, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, cwd=source)
        if check and done.returncode:
            raise Wrong("signing the release in %s failed:\n%s" % (source, done.stdout))
        return done.returncode, done.stdout

    def downloads(self, path):
        """The signed release as a user downloads it, into the folder `path`/downloads."""
        return downloads(self.folder, path)

    def close(self):
        stop_agent(self.releaser)


def downloads(folder, path):
    """The release in `folder` as a user downloads it, into the folder `path`/downloads, the user's
    home beside it."""
    shutil.copytree(folder, os.path.join(path, "downloads"))
    home(os.path.join(path, "home"))
    return os.path.join(path, "downloads")


def routes(downloads, fingerprint, minisign_key, top=TOP, **values):
    """The page's checks of a download (the page of the source at `top`), as a user runs them in the
    folder `downloads` (made by downloads()) once they have set the fingerprint and the minisign key
    as published: each command's Said, in the page's order."""
    env = environment(os.path.join(os.path.dirname(downloads), "home"), DAS_FINGERPRINT=fingerprint,
                      DAS_MINISIGN_KEY=minisign_key, **values)
    return pages.run(pages.section(pages.DOWNLOAD_CHECKED, top), downloads, env)


def taken(said, fingerprint):
    """The verifiers whose route took SHA256SUMS (minisign, sqv, gpgv, in the page's order), each
    checked to have said its verdict: a route that takes the download says so and then has
    sha256sum check it; one that refuses says why (the OpenPGP ones a line that begins with the
    refusal, minisign on its standard error) and has nothing checked. No command errs on the way."""
    took = []
    for one in said:
        if re.search(r"^(grep|[mg]?awk|tr|bash): ", one.err, re.M):
            raise Wrong("%s erred rather than refused: %s" % (one.command, one.err))
        if "sha256sum -c" not in one.command:
            continue
        verifier = one.command.split()[0]
        checked = re.findall(r": (OK|FAILED)$", one.out, re.M)
        openpgp = verifier != "minisign"
        good = "SHA256SUMS: signed by the das release key %s" % fingerprint if openpgp else \
            "Signature and comment signature verified"
        if one.status == 0:
            if good not in one.out.split("\n") or not checked or "FAILED" in checked:
                raise Wrong("%s took the download without saying %r and checking it: %r" % (verifier, good, one))
            took.append(verifier)
        elif checked or not (re.search(r"^SHA256SUMS: NOT signed by the das release key ", one.out, re.M)
                             if openpgp else one.err.strip()):
            raise Wrong("%s refused the download without saying why, or checked it all the same: %r" % (verifier, one))
    return took


def verdict(said, verifier):
    """The verdict line of the OpenPGP route of `verifier` for SHA256SUMS."""
    one, = (one for one in said if one.command.startswith(verifier + " ") and "sha256sum -c" in one.command)
    lines = [line for line in one.out.split("\n") if line.startswith("SHA256SUMS: ")]
    return lines[0] if lines else None
