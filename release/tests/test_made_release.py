"""A made release as a whole: SHA256SUMS lists every file that the table and the facts say the
release has, each at its digest, and nothing lies beside them but the signatures and keys of a
signed release; the source tarball holds the project's parts, each a file or link of root's dated
the release, in name order, and its .commit lists every other member by its digest; and where the
release is signed, each signature is the release key's, no verifier takes it for a file with a byte
changed, and no file holds a secret key; and the pages of its source name each of its
files, and no other."""
import hashlib
import os
import re
import subprocess
import tarfile

import pytest

import pages
from made import ENVIRONMENT, Wrong, run, said, secret_in

pytestmark = pytest.mark.release
SIGNED = ("SHA256SUMS", "das-{version}.tar.gz", "das-{version}.provenance.json")
KEYS = ("das-release-key.asc", "das-release.pub")
# What the source tarball holds, at its top.
PARTS = {".gitignore", "CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md", "bench", "cmake", "docs",
         "release", "src", "tests"}


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def test_sha256sums_lists_every_file_of_the_release_at_its_digest(release):
    expected = set()
    for kind, name, rows in release.packages():
        expected |= {name, name + ".cdx.json"}
    expected |= {release.source, release.provenance}
    said("SHA256SUMS: the files it lists", sorted(release.sums), sorted(expected))
    for name, listed in sorted(release.sums.items()):
        if not os.path.isfile(release.path(name)):
            raise Wrong("SHA256SUMS lists %s, which is not beside it" % name)
        said("SHA256SUMS: the digest of %s" % name, listed, digest(release.path(name)))


def test_nothing_lies_beside_the_release_but_its_signatures_and_keys(release):
    known = set(release.sums) | {"SHA256SUMS"}
    allowed = known | set(KEYS) | {name + ending for name in known for ending in (".asc", ".minisig")}
    others = sorted(set(os.listdir(release.folder)) - allowed)
    said("%s: the files beside the release's" % release.folder, others, [])


def source_members(release):
    with tarfile.open(release.path(release.source)) as tarball:
        return [(member, tarball.extractfile(member).read() if member.isfile() else None)
                for member in tarball.getmembers()]


def test_the_source_tarball_s_members(release):
    name = release.source
    members = source_members(release)
    names = [member.name for member, _ in members]
    said("%s: its members, in name order" % name, names, sorted(names))
    outside = [member for member in names if not member.startswith(release.top)]
    said("%s: its members outside %s" % (name, release.top), outside, [])
    tops = {member[len(release.top):].split("/")[0] for member in names} - {".commit"}
    said("%s: what it holds at its top" % name, sorted(tops), sorted(PARTS))
    for member, _ in members:
        said("%s: %s, a file or link of root's, dated the release" % (name, member.name),
             (member.type in (tarfile.REGTYPE, tarfile.SYMTYPE), member.uid, member.gid, member.mtime),
             (True, 0, 0, release.epoch))
        if member.isfile():
            said("%s: %s's mode" % (name, member.name), oct(member.mode) in (oct(0o644), oct(0o755)), True)


def test_the_source_tarball_s_commit_lists_every_other_member_by_its_digest(release):
    members = dict((member.name, data) for member, data in source_members(release))
    commit = members.pop(release.top + ".commit", None)
    if commit is None:
        return
    lines = commit.decode("utf-8").split("\n")
    if not re.fullmatch(r"[0-9a-f]{40}", lines[0]):
        raise Wrong("%s: its .commit's first line is %r, where it should be a commit's name" % (release.source, lines[0]))
    listed = {}
    for line in filter(None, lines[1:]):
        found = re.fullmatch(r"([0-9a-f]{64})  (.+)", line)
        if not found:
            raise Wrong("%s: its .commit's line %r is not a digest and a name" % (release.source, line))
        listed[found.group(2)] = found.group(1)
    said("%s: the members its .commit lists" % release.source, sorted(listed),
         sorted(name[len(release.top):] for name, data in members.items() if data is not None))
    for name, listed_digest in sorted(listed.items()):
        said("%s: the digest of %s, as its .commit lists it" % (release.source, name), listed_digest,
             hashlib.sha256(members[release.top + name]).hexdigest())


def signatures(release):
    found = sorted(name for name in os.listdir(release.folder) if name.endswith((".asc", ".minisig"))
                   and name not in KEYS)
    if not found:
        pytest.skip("the release is not signed")
    return found


def test_every_file_that_a_release_signs_is_signed_by_the_release_key_and_nothing_else(release):
    found = signatures(release)
    expected = sorted(template.format(version=release.version) + ending for template in SIGNED
                      for ending in (".asc", ".minisig") if ending == ".asc" or template != "das-{version}.tar.gz")
    said("%s: its signatures" % release.folder, found, expected)
    keys = run(["gpg", "--homedir", release.scratch("gnupg"), "--show-keys", "--with-colons",
                release.path("das-release-key.asc")], what="das-release-key.asc")
    fingerprints = re.findall(r"^fpr:::::::::([0-9A-F]{40}):$", keys, re.M)
    primary = fingerprints[:1]
    said("das-release-key.asc: the primary keys it holds", len(re.findall(r"^pub:", keys, re.M)), 1)
    keyring = os.path.join(release.project, "scratch", "gnupg", "das-release-key.gpg")
    with open(release.path("das-release-key.asc"), "rb") as armored:
        with open(keyring, "wb") as file:
            file.write(run(["gpg", "--dearmor"], input=armored.read(), binary=True))
    for signature in found:
        signed = release.path(signature[:signature.rindex(".")])
        # The signed file with its middle byte changed, which no verifier takes.
        with open(signed, "rb") as file:
            data = bytearray(file.read())
        data[len(data) // 2] ^= 1
        flipped = os.path.join(release.scratch("flipped"), os.path.basename(signed))
        with open(flipped, "wb") as file:
            file.write(data)
        if signature.endswith(".asc"):
            verifiers = {"gpgv": ["gpgv", "--status-fd", "1", "--keyring", keyring, release.path(signature)],
                         "sqv": ["sqv", "--keyring", release.path("das-release-key.asc"), release.path(signature)]}
            status = run(verifiers["gpgv"] + [signed], what=signature)
            valid = re.findall(r"^\[GNUPG:\] VALIDSIG (\S+) .* ([0-9A-F]{40})$", status, re.M)
            said("%s: the primary key of its VALIDSIG, as gpgv reads it" % signature,
                 [key for _, key in valid], primary)
            run(verifiers["sqv"] + [signed], what=signature)
        else:
            verifiers = {"minisign": ["minisign", "-V", "-q", "-p", release.path("das-release.pub"), "-x",
                                      release.path(signature), "-m"]}
            run(verifiers["minisign"] + [signed], what=signature)
        for verifier, command in verifiers.items():
            if subprocess.run(command + [flipped], env=ENVIRONMENT, capture_output=True).returncode == 0:
                raise Wrong("%s: %s takes it for the signature of %s with a byte changed" % (signature, verifier,
                                                                                         signed))


def test_no_file_of_the_release_holds_a_secret_key(release):
    for name in sorted(os.listdir(release.folder)):
        secret = secret_in(release.path(name))
        if secret:
            raise Wrong("%s: holds a secret key (%s)" % (release.path(name), secret))


def test_the_pages_name_each_file_of_the_release_and_no_other(release):
    """The README's downloads and the releasing page's, as its own source has them."""
    pages.pages_name_the_release(os.listdir(release.folder), {
        name: pages.read(os.path.join(release.project, name)) for name in ("README.md", "docs/releasing.md")})
