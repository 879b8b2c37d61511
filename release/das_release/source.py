"""The source tarball, das-<version>.tar.gz, that distributions build from.

It holds, under das-<version>/, the files of PARTS: all that a build, its tests and its packages
need, and not CI's own scripts. In a git checkout those are the files git tracks (an ignored or
untracked file is no member), with their modes, and symbolic links as links; a submodule is
refused. Every member is a file or a link (no directory), in name order, root's, dated the epoch,
mode 0644 or 0755; gzip writes no name or time.

.commit names a commit on its first line, then every other member's SHA-256 as sha256sum writes it,
only where the members are that commit's files, byte for byte and mode for mode, and only a commit
of das's: one that das's repository holds. The tool knows them as the commits reachable from the
remote-tracking refs of a remote whose address is das's repository (the project's `repository`),
such as a clone of das's or a distribution's repository that fetched it; of those, the newest whose
files the tree's are, so that a commit of packaging alone (debian/, outside PARTS) gives das's
tarball, and a patch gives none. A tree that knows none of das's commits (a tarball unpacked, with
or without a repository of its own) passes its .commit on only where every member is still the one
it lists, so that the tarball made from the tarball is the same."""
import hashlib
import os
import shutil
import stat
import subprocess
import tempfile

from .stage import sha256

PARTS = ["CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md", "bench", "cmake", "docs", "release",
         "src", "tests"]


class Refused(SystemExit):
    pass


def _git(tree, *arguments, check=True):
    done = subprocess.run(["git", "-C", tree, "-c", "core.quotePath=false"] + list(arguments),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and done.returncode:
        raise Refused("%s: git %s failed, so the source tarball cannot say what the tree holds:\n%s"
                      % (tree, arguments[0], done.stderr.decode(errors="replace").strip()))
    return done


def _same_address(one, other):
    def plain(address):
        address = address.rstrip("/")
        return address[:-4] if address.endswith(".git") else address
    return plain(one) == plain(other)


def das_refs(tree, repository):
    """The remote-tracking refs of every remote whose address is das's repository."""
    said = _git(tree, "config", "-z", "--get-regexp", r"^remote\..*\.url$", check=False).stdout.decode()
    refs = []
    for entry in filter(None, said.split("\0")):
        key, _, address = entry.partition("\n")
        if _same_address(address, repository):
            remote = key[len("remote."):-len(".url")]
            listed = _git(tree, "for-each-ref", "--format=%(objectname)", "refs/remotes/%s/" % remote).stdout
            refs += listed.decode().split()
    return refs


def _blob(data):
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def _state(tree, name):
    """A member as git would record it: its mode and its blob's hash."""
    path = os.path.join(tree, name)
    info = os.lstat(path)
    if stat.S_ISLNK(info.st_mode):
        return "120000", _blob(os.fsencode(os.readlink(path)))
    with open(path, "rb") as file:
        data = file.read()
    return ("100755" if info.st_mode & 0o111 else "100644"), _blob(data)


def _committed(tree, commit):
    said = _git(tree, "ls-tree", "-r", "-z", commit, "--", *PARTS).stdout.decode("utf-8", "surrogateescape")
    entries = {}
    for entry in filter(None, said.split("\0")):
        meta, _, name = entry.partition("\t")
        mode, _, digest = meta.split(" ")
        entries[name] = (mode, digest)
    return entries


def members(tree):
    """The members, their names sorted, and whether the tree is a git checkout."""
    if os.path.exists(os.path.join(tree, ".git")) and shutil.which("git"):
        said = _git(tree, "ls-files", "-s", "-z", "--", *PARTS).stdout.decode("utf-8", "surrogateescape")
        names = []
        for entry in filter(None, said.split("\0")):
            meta, _, name = entry.partition("\t")
            if meta.startswith("160000 "):
                raise Refused("%s: a submodule, whose files git does not track here; the source tarball "
                              "holds files only: make it from a tree without submodules" % os.path.join(tree, name))
            names.append(name)
        names = sorted(set(names))
        for name in names:
            if not os.path.lexists(os.path.join(tree, name)):
                raise Refused("%s: not there, but git tracks it" % os.path.join(tree, name))
        return names, True
    names = []
    for part in PARTS:
        path = os.path.join(tree, part)
        if os.path.isdir(path) and not os.path.islink(path):
            for directory, subdirectories, files in os.walk(path):
                for entry in files + [s for s in subdirectories if os.path.islink(os.path.join(directory, s))]:
                    names.append(os.path.relpath(os.path.join(directory, entry), tree))
        elif not os.path.lexists(path):
            raise Refused("%s: not there, but the source tarball needs it" % path)
        else:
            names.append(part)
    return sorted(names), False


def sums(tree, names):
    lines = []
    for name in names:
        path = os.path.join(tree, name)
        if not os.path.exists(path):
            raise Refused("%s: a link to nothing" % path)
        lines.append("%s  %s\n" % (sha256(path), name))
    return "".join(lines)


def commit_of(tree, names, checkout, repository, listed):
    """The commit the tarball names, or None."""
    if checkout:
        refs = das_refs(tree, repository)
        if refs:
            have = {name: _state(tree, name) for name in names}
            ours = set(_git(tree, "rev-list", *refs).stdout.decode().split())
            head = _git(tree, "rev-parse", "--verify", "-q", "HEAD", check=False).stdout.decode().strip()
            if not head:
                return None
            for commit in _git(tree, "rev-list", "--topo-order", "HEAD").stdout.decode().split():
                if commit in ours and _committed(tree, commit) == have:
                    return commit
            return None
    recorded = os.path.join(tree, ".commit")
    if os.path.isfile(recorded):
        with open(recorded, encoding="utf-8", errors="surrogateescape") as file:
            first, _, rest = file.read().partition("\n")
        if first and all(c in "0123456789abcdef" for c in first) and rest == listed:
            return first
    return None


def make(tree, out, version, epoch, repository):
    """Writes the tarball; gives the commit it names, or None."""
    tree = os.path.abspath(tree)
    names, checkout = members(tree)
    listed = sums(tree, names)
    commit = commit_of(tree, names, checkout, repository, listed)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        before = []
        if commit:
            # '.' sorts before every other name here, so the tarball stays in name order.
            with open(os.path.join(work, ".commit"), "w", encoding="utf-8", errors="surrogateescape") as file:
                file.write(commit + "\n" + listed)
            before = ["-C", work, ".commit"]
        listing = os.path.join(work, "members")
        with open(listing, "wb") as file:
            file.write(b"".join(os.fsencode(name) + b"\0" for name in names))
        with open(out, "wb") as written:
            tar = subprocess.Popen(
                ["tar", "--create", "--format=ustar", "--no-recursion", "--owner=0", "--group=0", "--numeric-owner",
                 "--mtime=@%d" % epoch, "--mode=u=rwX,go=rX", "--transform=s,^,das-%s/,S" % version]
                + before + ["-C", tree, "--null", "--verbatim-files-from", "-T", listing],
                stdout=subprocess.PIPE)
            gzip = subprocess.run(["gzip", "-9n"], stdin=tar.stdout, stdout=written)
            tar.stdout.close()
            if tar.wait() or gzip.returncode:
                raise SystemExit("%s: tar or gzip failed" % out)
    return commit
