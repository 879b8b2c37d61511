"""The source tarball, das-<version>.tar.gz, that distributions build from.

It holds, under das-<version>/, the files of PARTS: all that a build, its tests and its packages
need, and not CI's own scripts. In a git checkout those are the files git tracks (an ignored or
untracked file is no member), with their modes, and symbolic links as links; a submodule is
refused. Every member is a file or a link (no directory), in name order, root's, dated the epoch,
mode 0644 or 0755; gzip writes no name or time.

.commit names a commit on its first line, then every other member's SHA-256 as sha256sum writes it,
only where the members are that commit's files, byte for byte and mode for mode, and only a commit
of das's. Whether das's repository holds a commit is proved only by asking it: verifysource makes the
tarball again from the commit fetched from there. Here, in the releaser's checkout, a guard against a
mistake takes as das's the commits reachable from the remote-tracking refs of a remote of das's
repository (the project's `repository`, or its SSH form), such as a clone of das's or a
distribution's repository that fetched it; of those, the newest whose files the tree's are, so that a
commit of packaging alone (debian/, outside PARTS) gives das's tarball, and a patch gives none. A
remote is das's only where every address it fetches from is das's, once git's insteadOf rules apply
(git gets the releaser's configuration, from the environment too, as when it fetched), and no other
remote's fetch writes into its refs, a refspec's destination read as git reads it; git's replacement
objects are not honoured, and a repository with grafts or with remotes in git's legacy files is
refused. A ref does not say who wrote it (git update-ref, a fetch of pull requests' refs): the guard
is no proof. Where no commit is named, the reason is given in a sentence. A tree that knows none of
das's commits (a tarball unpacked, with or without a repository of its own) passes its .commit on only
where every member is still the one it lists, so that the tarball made from the tarball is the same."""
import hashlib
import os
import re
import shutil
import stat
import subprocess
import tarfile
import tempfile

from .programs import environment, git_kept, pipe_to_gzip
from .stage import sha256

WHAT = "The source tarball"
PROGRAMS = {"tar": "tar", "gzip": "gzip"}
PARTS = [".gitignore", "CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md", "bench", "cmake", "docs",
         "release", "src", "tests"]


class Refused(SystemExit):
    pass


def _git(tree, *arguments, check=True):
    """git, in the tool's environment with the releaser's own configuration, never replacing objects."""
    try:
        done = subprocess.run(["git", "--no-replace-objects", "-C", tree, "-c", "core.quotePath=false"]
                              + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=environment(kept=git_kept()))
    except OSError as error:
        raise Refused("git could not be run: %s" % error.strerror) from None
    if check and done.returncode:
        raise Refused("%s: git %s failed, so the source tarball cannot say what the tree holds:\n%s"
                      % (tree, arguments[0], done.stderr.decode(errors="replace").strip()))
    return done


def place(address):
    """Where a git address points, as (host, path), for https:// and SSH addresses (ssh://[user@]host/path
    and [user@]host:path): the same repository whichever of them names it; None for any other."""
    found = (re.fullmatch(r"https://([^/@:]+)(?::443)?/(.*)", address)
             or re.fullmatch(r"ssh://(?:[^/@]+@)?([^/@:]+)(?::22)?/(.*)", address)
             or re.fullmatch(r"(?:[^/@:]+@)?([^/@:]+):(?!/)(.*)", address))
    if not found:
        return None
    path = found.group(2).rstrip("/")
    path = path[:-4] if path.endswith(".git") else path
    return found.group(1).lower(), path.strip("/")


def same_repository(address, repository):
    ours = place(repository)
    return ours is not None and place(address) == ours


def _writes_into(refspec, prefix):
    """Whether a fetch refspec may write a ref under prefix."""
    source_, colon, destination = refspec.lstrip("+").partition(":")
    if refspec.startswith("^") or not colon or not destination:
        return False
    # git completes a destination written short: remotes/das/main is refs/remotes/das/main, and a bare
    # name a branch.
    if not destination.startswith("refs/"):
        destination = ("refs/" if destination.startswith(("heads/", "tags/", "remotes/")) else "refs/heads/") + destination
    if "*" in destination:
        fixed = destination[:destination.index("*")]
        return prefix.startswith(fixed) or fixed.startswith(prefix)
    return destination.startswith(prefix)


def das_refs(tree, repository):
    """The commits at the remote-tracking refs of every remote of das's repository, and why each other
    remote is not das's: (refs, reasons)."""
    remotes = _git(tree, "remote", check=False).stdout.decode("utf-8", "surrogateescape").split()
    fetches = {}
    for remote in remotes:
        said = _git(tree, "config", "--get-all", "remote.%s.fetch" % remote, check=False).stdout
        fetches[remote] = said.decode("utf-8", "surrogateescape").splitlines()
    refs, reasons = [], []
    for remote in remotes:
        addresses = _git(tree, "remote", "get-url", "--all", remote, check=False).stdout
        addresses = addresses.decode("utf-8", "surrogateescape").splitlines()
        if not any(same_repository(address, repository) for address in addresses):
            continue
        others = [address for address in addresses if not same_repository(address, repository)]
        if others:
            reasons.append("the remote %s fetches from %s too, which is not das's repository"
                           % (remote, ", ".join(others)))
            continue
        prefix = "refs/remotes/%s/" % remote
        writers = [other for other in remotes if other != remote
                   and any(_writes_into(refspec, prefix) for refspec in fetches[other])]
        if writers:
            reasons.append("the remote %s's refs are written by the fetch of %s too"
                           % (remote, ", ".join(writers)))
            continue
        listed = _git(tree, "for-each-ref", "--format=%(objectname)", prefix).stdout
        found = listed.decode().split()
        if not found:
            reasons.append("the remote %s of das's repository has fetched nothing" % remote)
        refs += found
    return refs, reasons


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
        grafts = _git(tree, "rev-parse", "--git-path", "info/grafts").stdout.decode("utf-8", "surrogateescape")
        if os.path.exists(os.path.join(tree, grafts.strip())):
            raise Refused("%s: the repository has grafts (%s), which give commits parents they do not have: "
                          "remove the file, or make the tarball from a clone without it"
                          % (tree, grafts.strip()))
        for legacy in ("remotes", "branches"):
            where = _git(tree, "rev-parse", "--git-path", legacy).stdout.decode("utf-8", "surrogateescape").strip()
            where = os.path.join(tree, where)
            if os.path.isdir(where) and os.listdir(where):
                raise Refused("%s: the repository has remotes in git's legacy files (%s), whose fetches the tool "
                              "cannot judge: add them as remotes (git remote add) and remove the files, or make the "
                              "tarball from a clone without them" % (tree, os.path.join(where, sorted(os.listdir(where))[0])))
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
        for part in PARTS:
            if not any(name == part or name.startswith(part + "/") for name in names):
                raise Refused("%s: the source tarball must hold it, but git tracks nothing there"
                              % os.path.join(tree, part))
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


def sum_line(digest, name):
    """A line of sha256sum's: a name with a backslash, a line feed or a carriage return escaped, the
    line begun with a backslash, as sha256sum writes and reads it."""
    if any(character in name for character in "\\\n\r"):
        escaped = name.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
        return "\\%s  %s\n" % (digest, escaped)
    return "%s  %s\n" % (digest, name)


def sums(tree, names):
    lines = []
    for name in names:
        path = os.path.join(tree, name)
        if not os.path.exists(path):
            raise Refused("%s: a link to nothing" % path)
        lines.append(sum_line(sha256(path), name))
    return "".join(lines)


def commit_of(tree, names, checkout, repository, listed):
    """The commit the tarball names, or None; and, where none, why, in a sentence."""
    why = "the tree is no git checkout of das's, and has no .commit"
    if checkout:
        refs, reasons = das_refs(tree, repository)
        if refs:
            head = _git(tree, "rev-parse", "--verify", "-q", "HEAD", check=False).stdout.decode().strip()
            if not head:
                return None, "the checkout has no commit"
            have = {name: _state(tree, name) for name in names}
            ours = set(_git(tree, "rev-list", *refs).stdout.decode().split())
            for commit in _git(tree, "rev-list", "--topo-order", "HEAD").stdout.decode().split():
                if commit in ours and _committed(tree, commit) == have:
                    return commit, None
            return None, ("no commit of das's repository that HEAD holds has the tree's files: a change (a commit "
                          "or an edit) is not das's")
        why = "; ".join(reasons) if reasons else (
            "no remote of the checkout fetches from das's repository, %s, and it has no .commit" % repository)
    # A tree that knows none of das's commits: its .commit, where every member is still the one it lists.
    recorded = os.path.join(tree, ".commit")
    if os.path.isfile(recorded):
        with open(recorded, encoding="utf-8", errors="surrogateescape") as file:
            first, _, rest = file.read().partition("\n")
        if first and all(c in "0123456789abcdef" for c in first) and rest == listed:
            return first, None
        why = "the tree's files are not those its .commit lists"
    return None, why


def _check(out, top, names, tree, commit):
    """The tarball as written holds exactly the members listed, each file with its bytes, each link
    with its target, in name order: whatever tar was told by its surroundings."""
    expected = ([top + "/.commit"] if commit else []) + [top + "/" + name for name in names]
    with tarfile.open(out) as archive:
        found = archive.getmembers()
        names_found = [member.name for member in found]
        if names_found != expected:
            missing = sorted(set(expected) - set(names_found))
            extra = sorted(set(names_found) - set(expected))
            raise Refused("%s: tar wrote other members than the tree's listing: %s" % (out, "; ".join(filter(None, [
                "missing %s" % ", ".join(missing[:5]) if missing else "",
                "not listed %s" % ", ".join(extra[:5]) if extra else "",
                "out of order" if not (missing or extra) else ""]))))
        for member in found[1 if commit else 0:]:
            path = os.path.join(tree, member.name[len(top) + 1:])
            if os.path.islink(path):
                right = member.issym() and member.linkname == os.readlink(path)
            else:
                data = archive.extractfile(member) if member.isfile() else None
                right = data is not None and hashlib.sha256(data.read()).hexdigest() == sha256(path)
            if not right:
                raise Refused("%s: %s is not the tree's %s" % (out, member.name, path))


def make(tree, out, version, epoch, repository):
    """Writes the tarball, aside and then in place once checked; gives the commit it names, or None
    and why not."""
    tree = os.path.abspath(tree)
    names, checkout = members(tree)
    listed = sums(tree, names)
    commit, why = commit_of(tree, names, checkout, repository, listed)
    write(tree, out, version, epoch, names, listed, commit)
    return commit, why


def write(tree, out, version, epoch, names, listed, commit):
    """The tarball of the tree's members NAMES, with the .commit of COMMIT and LISTED where there is one."""
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    top = "das-%s" % version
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
        aside = os.path.join(work, "source.tar.gz")
        pipe_to_gzip(["tar", "--create", "--format=ustar", "--no-recursion", "--owner=0", "--group=0",
                      "--numeric-owner", "--mtime=@%d" % epoch, "--mode=u=rwX,go=rX", "--transform=s,^,%s/,S" % top]
                     + before + ["-C", tree, "--null", "--verbatim-files-from", "-T", listing], aside, epoch)
        _check(aside, top, names, tree, commit)
        shutil.move(aside, out)
