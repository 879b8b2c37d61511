"""Proof that a source tarball is das's: made again, byte for byte, from das's repository.

The commit that the tarball's .commit names is fetched from the repository (das's, or another named:
git's own configuration applies, so a mirror given by insteadOf serves) with its branches and tags, into
a repository of this tool's own; it is das's only where a branch or a tag there holds it. Its files
(those of the tarball's parts, each blob as git stores it, no checkout filter applied) are written out
and the tarball is made from them with the tarball's own version and time, by the code that makes
every release's. Identical bytes are the proof; anything else is said in a sentence: the commit is not
in the repository, the tarball names none, or which member differs and how."""
import hashlib
import os
import re
import subprocess
import tarfile
import tempfile
import zlib

from . import source
from .programs import environment, git_kept


class Refused(SystemExit):
    pass


def _git(repository, *arguments, check=True, what="", given=None):
    """git in the tool's environment, with the releaser's configuration; on failure, a sentence."""
    try:
        done = subprocess.run(["git", "--no-replace-objects", "-C", repository] + list(arguments), input=given,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment(kept=git_kept()))
    except OSError as error:
        raise Refused("git could not be run: %s" % error.strerror) from None
    if check and done.returncode:
        raise Refused("%s:\n%s" % (what or "git %s failed" % arguments[0], done.stderr.decode(errors="replace").strip()))
    return done


def _members(path):
    """(top, commit, epoch) of the tarball: what it says of itself, read without unpacking it."""
    try:
        with tarfile.open(path, "r:gz") as archive:
            first = archive.next()
    except (tarfile.TarError, EOFError, zlib.error, OSError) as error:
        raise Refused("%s: not a source tarball that can be read (%s)" % (path, error)) from None
    if first is None:
        raise Refused("%s: an empty archive, not a source tarball" % path)
    top = first.name.split("/")[0]
    if not re.fullmatch(r"das-[0-9A-Za-z.+~-]+", top):
        raise Refused("%s: its first member, %r, is not under das-<version>/" % (path, first.name))
    if first.name != top + "/.commit":
        raise Refused("%s: the tarball names no commit: its first member is %s, not %s/.commit, so nothing says "
                      "which of das's commits it is" % (path, first.name, top))
    if not first.isfile():
        raise Refused("%s: its %s is no file, so nothing says which of das's commits it is" % (path, first.name))
    # The time a release's tarball is made with, a whole second that its tar headers can hold.
    whole = float(first.mtime).is_integer()
    if not (whole and 0 <= first.mtime < 8 ** 11):
        raise Refused("%s: its %s is dated %s, which no tarball of das's is (a whole second from 1970 to 2242)"
                      % (path, first.name, "%d" % first.mtime if whole else first.mtime))
    with tarfile.open(path, "r:gz") as archive:
        said = archive.extractfile(archive.next()).read(200)
    commit = said.split(b"\n")[0].decode("ascii", "replace")
    if not re.fullmatch(r"[0-9a-f]{40}|[0-9a-f]{64}", commit):
        raise Refused("%s: its .commit begins %r, which is no commit" % (path, commit))
    return top, commit, first.mtime


def _fetch(work, repository, commit, tarball):
    """das's repository's branches and tags, fetched into a repository of the tool's own; the commit's
    files written into tree. Refuses a commit that no branch or tag holds."""
    git = os.path.join(work, "git")
    _git(work, "init", "-q", "--bare", git)
    _git(git, "fetch", "-q", "--no-tags", "--", repository, "+refs/heads/*:refs/heads/*", "+refs/tags/*:refs/tags/*",
         what="%s: git could not fetch the branches and tags of %s" % (tarball, repository))
    known = _git(git, "cat-file", "-e", commit + "^{commit}", check=False).returncode == 0
    if not known or not _git(git, "for-each-ref", "--contains", commit, "--format=%(refname)").stdout.strip():
        raise Refused("%s: the commit its .commit names, %s, is not in %s: no branch or tag there holds it"
                      % (tarball, commit, repository))
    return git


def _write_files(git, commit, tree, repository):
    """The commit's files of the tarball's parts, under tree: each blob's bytes, its mode, links as links.
    Gives their names."""
    said = _git(git, "ls-tree", "-r", "-z", commit, "--", *source.PARTS).stdout.decode("utf-8", "surrogateescape")
    entries = []
    for entry in filter(None, said.split("\0")):
        meta, _, name = entry.partition("\t")
        mode, kind, digest = meta.split(" ")
        if kind != "blob":
            raise Refused("%s: the commit %s holds a submodule at %s, which no source tarball of das's has"
                          % (repository, commit, name))
        # git's own checkout refuses these, but its fetch takes them: a hostile repository's "../x"
        # would be written outside the tree.
        if set(name.split("/")) & {"", ".", "..", ".git"}:
            raise Refused("%s: the commit %s holds the path %r, which no checkout of git writes, so no tarball "
                          "of das's holds it" % (repository, commit, name))
        entries.append((name, mode, digest))
    data = _git(git, "cat-file", "--batch", given="".join(digest + "\n" for _, _, digest in entries).encode()).stdout
    at = 0
    for name, mode, digest in entries:
        header_end = data.index(b"\n", at)
        size = int(data[at:header_end].split()[2])
        blob = data[header_end + 1:header_end + 1 + size]
        at = header_end + 2 + size
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if mode == "120000":
            os.symlink(os.fsdecode(blob), path)
            continue
        with open(path, "wb") as file:
            file.write(blob)
        os.chmod(path, 0o755 if mode == "100755" else 0o644)
    return sorted(name for name, _, _ in entries)


def _listing(path):
    """Each member of a tarball as (name, what it is), in order, what it is being its type, mode,
    owner, time, link and the SHA-256 of its bytes."""
    members = []
    with tarfile.open(path, "r:gz") as archive:
        for member in archive:
            digest = hashlib.sha256()
            data = archive.extractfile(member) if member.isfile() else None
            for block in iter(lambda: data.read(1 << 16), b"") if data else ():
                digest.update(block)
            members.append((member.name, {
                "type": member.type.decode(), "mode": "%04o" % member.mode, "owner": "%d:%d %s:%s" % (
                    member.uid, member.gid, member.uname, member.gname), "time": member.mtime,
                "link": member.linkname, "content's SHA-256": digest.hexdigest() if data else ""}))
    return members


def difference(given, made, commit):
    """What differs between the tarball given and the one made from das's commit, in a sentence."""
    ours, theirs = _listing(made), _listing(given)
    names, their_names = [name for name, _ in ours], [name for name, _ in theirs]
    extra = [name for name in their_names if name not in names]
    if extra:
        return "%s: it holds %s, which das's commit %s does not" % (given, extra[0], commit)
    missing = [name for name in names if name not in their_names]
    if missing:
        return "%s: it lacks %s, which das's commit %s holds" % (given, missing[0], commit)
    if their_names != names:
        return "%s: its members are das's commit %s's, but not in name order" % (given, commit)
    for (name, mine), (_, said) in zip(ours, theirs):
        for field in mine:
            if said[field] != mine[field]:
                return "%s: %s differs from das's commit %s's: its %s is %r, where das's is %r" % (
                    given, name, commit, field, said[field], mine[field])
    return ("%s: its members are das's commit %s's, but its bytes are not those the release tool makes (the tar "
            "or gzip headers differ)" % (given, commit))


def verify(tarball, repository):
    """The sentence that proves the tarball is das's; else Refused, saying what differs."""
    top, commit, epoch = _members(tarball)
    with tempfile.TemporaryDirectory(prefix="das-verify-source.") as work:
        git = _fetch(work, repository, commit, tarball)
        tree = os.path.join(work, "tree")
        os.mkdir(tree)
        names = _write_files(git, commit, tree, repository)
        made = os.path.join(work, os.path.basename(tarball))
        source.write(tree, made, top[len("das-"):], epoch, names, source.sums(tree, names), commit)
        with open(made, "rb") as ours, open(tarball, "rb") as theirs:
            same = ours.read() == theirs.read()
        if not same:
            raise Refused(difference(tarball, made, commit))
    return "%s: das's commit %s, byte for byte" % (tarball, commit)
