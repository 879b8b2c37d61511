"""A source tarball proved das's by making it again from das's repository: status 0 only for the same
bytes, else a sentence naming what differs."""
import io
import re
import subprocess
import tarfile

import pytest

from das_release import source, verifysource
from test_source import DAS, das, git  # noqa: F401 (das is a fixture)

EPOCH = 1700000000


def released(das, tmp_path):
    """das's tarball, as the release makes it, unpacked beside it: (tarball, commit, unpacked tree)."""
    out = tmp_path / "das-1.0.tar.gz"
    commit = source.make(str(das), str(out), "1.0", EPOCH, DAS)[0]
    with tarfile.open(out) as archive:
        archive.extractall(tmp_path / "unpacked")
    return out, commit, tmp_path / "unpacked" / "das-1.0"


def remade(tree, out, commit, listed=None):
    """A tarball of the unpacked tree, written by the release's own code, naming commit."""
    names, _ = source.members(str(tree))
    said = (tree / ".commit").read_text().partition("\n")[2]
    source.write(str(tree), str(out), "1.0", EPOCH, names, said if listed is None else listed,
                 commit)


def a_member_changed(tree, out, commit):
    (tree / "src" / "sub" / "file").write_text("patched\n")
    remade(tree, out, commit)


def its_commit_file_edited(tree, out, commit):
    listed = (tree / ".commit").read_text().partition("\n")[2]
    remade(tree, out, commit, listed=listed.replace("  README.md", "  README"))


def a_member_added(tree, out, commit):
    (tree / "src" / "extra").write_text("extra\n")
    remade(tree, out, commit)


def a_fork_s_commit(tree, out, commit):
    fork = tree.parent.parent / "fork"
    git(tree.parent.parent, "init", "-q", str(fork))
    git(fork, "commit", "-q", "--allow-empty", "-m", "a fork's")
    remade(tree, out, git(fork, "rev-parse", "HEAD"))


def no_commit(tree, out, commit):
    remade(tree, out, None)


FAULTS = [
    (a_member_changed, r"das-1\.0/src/sub/file differs from das's commit \w+'s: its content's SHA-256 is '\w+', "
                       r"where das's is '\w+'"),
    (its_commit_file_edited, r"das-1\.0/\.commit differs from das's commit \w+'s: its content's SHA-256"),
    (a_member_added, r"it holds das-1\.0/src/extra, which das's commit \w+ does not"),
    (a_fork_s_commit, r"the commit its \.commit names, \w+, is not in .*/das: no branch or tag there holds it"),
    (no_commit, r"the tarball names no commit: its first member is das-1\.0/\.gitignore, not das-1\.0/\.commit"),
]


def test_das_s_tarball_is_proved_byte_for_byte(das, tmp_path):
    out, commit, _ = released(das, tmp_path)
    assert verifysource.verify(str(out), str(das)) == "%s: das's commit %s, byte for byte" % (out, commit)


@pytest.mark.parametrize("fault, said", FAULTS, ids=[fault.__name__ for fault, _ in FAULTS])
def test_a_tarball_that_is_not_das_s_commit_is_refused_saying_what_differs(das, tmp_path, fault, said):
    out, commit, tree = released(das, tmp_path)
    fault(tree, out, commit)
    with pytest.raises(SystemExit, match="^%s: %s" % (out, said)):
        verifysource.verify(str(out), str(das))


def test_a_commit_that_no_branch_or_tag_holds_is_not_das_s(das, tmp_path):
    """A commit das's repository has, but only under a ref that is no branch or tag (a pull request's)."""
    out, commit, tree = released(das, tmp_path)
    (das / "src" / "sub" / "file").write_text("a pull request's\n")
    git(das, "add", "-A")
    proposed = git(das, "commit-tree", git(das, "write-tree"), "-p", "HEAD", "-m", "proposed")
    git(das, "update-ref", "refs/pull/1/head", proposed)
    remade(tree, out, proposed)
    with pytest.raises(SystemExit, match="is not in .*: no branch or tag there holds it"):
        verifysource.verify(str(out), str(das))


def test_a_mirror_given_by_insteadof_in_the_environment_serves_das_s_address(das, tmp_path, monkeypatch):
    out, commit, _ = released(das, tmp_path)
    for name, value in (("GIT_CONFIG_COUNT", "1"), ("GIT_CONFIG_KEY_0", "url.%s.insteadOf" % das),
                        ("GIT_CONFIG_VALUE_0", DAS)):
        monkeypatch.setenv(name, value)
    assert verifysource.verify(str(out), DAS).endswith("das's commit %s, byte for byte" % commit)


def test_the_command_says_its_verdict_in_its_status(das, tmp_path):
    out, commit, tree = released(das, tmp_path)
    command = [str(source.__file__).rsplit("/das_release/", 1)[0] + "/das-release", "verify-source", str(out),
               "--repository", str(das)]
    good = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert (good.returncode, good.stdout, good.stderr) == (0, "%s: das's commit %s, byte for byte\n" % (out, commit), "")
    a_member_changed(tree, out, commit)
    bad = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert (bad.returncode, bad.stdout) == (1, "") and "src/sub/file differs" in bad.stderr


def test_a_commit_whose_paths_climb_out_is_refused_before_anything_is_written(das, tmp_path, monkeypatch):
    """git's fetch takes a tree entry named "..", which its checkout would refuse: a hostile
    repository's src/../../../escaped must not be written above the tool's own directory."""
    out, _, tree = released(das, tmp_path)
    monkeypatch.setattr("tempfile.tempdir", str(tmp_path / "tmp"))
    (tmp_path / "tmp").mkdir()

    def made(command, given):
        return subprocess.run(["git", "-C", str(das)] + command, input=given, check=True, stdout=subprocess.PIPE,
                              text=True).stdout.strip()
    entry = made(["hash-object", "-w", "--stdin"], "written outside\n")
    entry = made(["mktree"], "100644 blob %s\tescaped\n" % entry)
    for name in ("..", "..", "..", "src"):
        entry = made(["mktree"], "040000 tree %s\t%s\n" % (entry, name))
    climbing = git(das, "commit-tree", entry, "-m", "climbing")
    git(das, "update-ref", "refs/heads/climbing", climbing)
    remade(tree, out, climbing)
    with pytest.raises(SystemExit, match=r"the commit %s holds the path 'src/\.\./\.\./\.\./escaped', which no "
                                         r"checkout of git writes" % climbing):
        verifysource.verify(str(out), str(das))
    assert not (tmp_path / "tmp" / "escaped").exists()


DATED = "its das-1.0/.commit is dated %s, which no tarball of das's is"


def a_commit_member(kind, mtime=EPOCH):
    member = tarfile.TarInfo("das-1.0/.commit")
    member.type, member.mtime = kind, mtime
    if kind == tarfile.SYMTYPE:
        member.linkname = "elsewhere"
    return member


@pytest.mark.parametrize("member, said", [
    (a_commit_member(tarfile.DIRTYPE), "its das-1.0/.commit is no file"),
    (a_commit_member(tarfile.SYMTYPE), "its das-1.0/.commit is no file"),
    (a_commit_member(tarfile.REGTYPE, -5), DATED % "-5"),
    (a_commit_member(tarfile.REGTYPE, 2 ** 40), DATED % "1099511627776"),
    (a_commit_member(tarfile.REGTYPE, EPOCH + 0.5), DATED % "1700000000.5"),
], ids=["a directory", "a link", "before 1970", "after 2242", "between seconds"])
def test_a_commit_member_that_is_no_dated_file_is_refused_in_a_sentence(das, tmp_path, member, said):
    out = tmp_path / "das-1.0.tar.gz"
    commit = git(das, "rev-parse", "HEAD").encode() + b"\n"
    with tarfile.open(out, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        member.size = len(commit) if member.isfile() else 0
        archive.addfile(member, io.BytesIO(commit) if member.isfile() else None)
    with pytest.raises(SystemExit, match="^%s: %s" % (out, re.escape(said))):
        verifysource.verify(str(out), str(das))
