"""Which commit the source tarball names: only one of das's repository, the newest whose files the
tree's are, modes included; a tree that knows none of das's passes its .commit on where it holds."""
import io
import os
import subprocess
import tarfile

import pytest

from das_release import source
from das_release.table import TOP
from made import said

DAS = "https://example.org/das.git"


def git(tree, *arguments):
    return subprocess.run(["git", "-C", str(tree), "-c", "user.name=t", "-c", "user.email=t@example.org"]
                          + list(arguments), check=True, stdout=subprocess.PIPE).stdout.decode().strip()


@pytest.fixture
def das(tmp_path):
    """A checkout of das's: every part, committed, known as das's by a remote of das's address."""
    tree = tmp_path / "das"
    for part in source.PARTS:
        path = tree / part
        if part == ".gitignore":
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("/build/\n")
        elif "." in part:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(part + "\n")
        else:
            (path / "sub").mkdir(parents=True)
            (path / "sub" / "file").write_text(part + "\n")
    git(tmp_path, "init", "-q", str(tree))
    git(tree, "add", "-A")
    git(tree, "commit", "-qm", "das")
    mark_as_das(tree)
    return tree


def mark_as_das(tree):
    subprocess.run(["git", "-C", str(tree), "remote", "add", "das", DAS], stderr=subprocess.DEVNULL)
    git(tree, "update-ref", "refs/remotes/das/main", "HEAD")


def named(tree, tmp_path):
    return source.make(str(tree), str(tmp_path / "out.tar.gz"), "1.0", 0, DAS)[0]


def test_a_clean_checkout_names_its_commit_and_the_members_are_its_files(das, tmp_path):
    assert named(das, tmp_path) == git(das, "rev-parse", "HEAD")
    with tarfile.open(tmp_path / "out.tar.gz") as archive:
        names = archive.getnames()
    assert names[0] == "das-1.0/.commit" and names == sorted(names)


def test_a_packaging_commit_names_das_s_and_a_patch_none(das, tmp_path):
    das_commit = named(das, tmp_path)
    das_s = (tmp_path / "out.tar.gz").read_bytes()
    (das / "debian").mkdir()
    (das / "debian" / "control").write_text("Source: das\n")
    git(das, "add", "debian")
    git(das, "commit", "-qm", "packaging")
    assert named(das, tmp_path) == das_commit and (tmp_path / "out.tar.gz").read_bytes() == das_s
    (das / "src" / "sub" / "file").write_text("patched\n")
    git(das, "commit", "-qam", "patch")
    assert named(das, tmp_path) is None


def test_a_mode_changed_names_none(das, tmp_path):
    os.chmod(das / "README.md", 0o755)
    assert named(das, tmp_path) is None


def test_a_remote_of_another_address_knows_no_commit_of_das_s(das, tmp_path):
    git(das, "remote", "set-url", "das", "https://example.org/not-das.git")
    assert named(das, tmp_path) is None


def test_a_tree_without_das_s_commits_passes_a_true_commit_file_on(das, tmp_path):
    named(das, tmp_path)
    unpacked = tmp_path / "unpacked"
    with tarfile.open(tmp_path / "out.tar.gz") as archive:
        archive.extractall(unpacked)
    tree = unpacked / "das-1.0"
    again = tmp_path / "again"
    again.mkdir()
    assert source.make(str(tree), str(again / "out.tar.gz"), "1.0", 0, DAS)[0] == git(das, "rev-parse", "HEAD")
    assert (again / "out.tar.gz").read_bytes() == (tmp_path / "out.tar.gz").read_bytes()
    (tree / "src" / "sub" / "file").write_text("patched\n")
    assert source.make(str(tree), str(again / "out.tar.gz"), "1.0", 0, DAS)[0] is None


def test_a_submodule_is_refused(das, tmp_path):
    git(das, "update-index", "--add", "--cacheinfo", "160000," + git(das, "rev-parse", "HEAD") + ",src/module")
    with pytest.raises(SystemExit, match="src/module: a submodule"):
        named(das, tmp_path)


def _patched_commit(tree):
    """A commit of das's tree with src patched, made without moving HEAD."""
    (tree / "src" / "sub" / "file").write_text("patched\n")
    git(tree, "add", "-A")
    patched = git(tree, "commit-tree", git(tree, "write-tree"), "-p", "HEAD", "-m", "patched")
    return patched


def replaced(tree):
    git(tree, "replace", "HEAD", _patched_commit(tree))
    git(tree, "reset", "-q", "--hard", "HEAD")


def grafted(tree):
    """das's commit given, by a replacement, a parent of another history, which HEAD then is."""
    das_commit = git(tree, "rev-parse", "HEAD")
    (tree / "src" / "sub" / "file").write_text("patched\n")
    git(tree, "add", "-A")
    other = git(tree, "commit-tree", git(tree, "write-tree"), "-m", "not das's")
    git(tree, "replace", "--graft", das_commit, other)
    git(tree, "reset", "-q", "--hard", other)


def grafts_file(tree):
    (tree / ".git" / "info").mkdir(exist_ok=True)
    (tree / ".git" / "info" / "grafts").write_text(git(tree, "rev-parse", "HEAD") + "\n")


def instead_of(tree):
    git(tree, "config", "url.https://example.org/fork.git.insteadOf", DAS)


def instead_of_given_in_the_environment(tree):
    """As git fetches by it: the releaser's git configuration given by GIT_CONFIG_COUNT and its pairs."""
    return {"GIT_CONFIG_COUNT": "1", "GIT_CONFIG_KEY_0": "url.https://example.org/fork.git.insteadOf",
            "GIT_CONFIG_VALUE_0": DAS}


def instead_of_in_a_global_file_named_by_the_environment(tree):
    config = tree.parent / "gitconfig"
    config.write_text('[url "https://example.org/fork.git"]\n\tinsteadOf = %s\n' % DAS)
    return {"GIT_CONFIG_GLOBAL": str(config)}


def second_url(tree):
    git(tree, "config", "--add", "remote.das.url", "https://example.org/fork.git")


def foreign_refspec(tree):
    git(tree, "remote", "add", "fork", "https://example.org/fork.git")
    git(tree, "config", "remote.fork.fetch", "+refs/heads/*:refs/remotes/das/*")


def foreign_refspec_written_short(tree):
    """git reads the destination remotes/das/* as refs/remotes/das/*."""
    git(tree, "remote", "add", "fork", "https://example.org/fork.git")
    git(tree, "config", "remote.fork.fetch", "+refs/heads/*:remotes/das/*")


def ssh_address(tree):
    git(tree, "remote", "set-url", "das", "git@example.org:das.git")


def link_added(tree):
    os.symlink("../README.md", tree / "docs" / "link")
    git(tree, "add", "docs/link")
    git(tree, "commit", "-qm", "a link")
    git(tree, "update-ref", "refs/remotes/das/main", "HEAD")


# (what is done to das's checkout, the commit named: das's HEAD or none, and then the words of why)
CASES = [
    (ssh_address, "das", None),
    (link_added, "das", None),
    (replaced, None, "no commit of das's repository that HEAD holds has the tree's files"),
    (grafted, None, "no commit of das's repository that HEAD holds has the tree's files"),
    (instead_of, None, "no remote of the checkout fetches from das's repository"),
    (instead_of_given_in_the_environment, None, "no remote of the checkout fetches from das's repository"),
    (instead_of_in_a_global_file_named_by_the_environment, None,
     "no remote of the checkout fetches from das's repository"),
    (second_url, None, "the remote das fetches from https://example.org/fork.git too"),
    (foreign_refspec, None, "the remote das's refs are written by the fetch of fork too"),
    (foreign_refspec_written_short, None, "the remote das's refs are written by the fetch of fork too"),
]


@pytest.mark.parametrize("change, expected, why", CASES, ids=[case[0].__name__ for case in CASES])
def test_the_commit_named_is_das_s_only(das, tmp_path, monkeypatch, change, expected, why):
    for name, value in (change(das) or {}).items():
        monkeypatch.setenv(name, value)
    commit, reason = source.make(str(das), str(tmp_path / "out.tar.gz"), "1.0", 0, DAS)
    if expected:
        assert (commit, reason) == (git(das, "rev-parse", "HEAD"), None)
    else:
        assert commit is None and reason.startswith(why)


def test_a_repository_with_grafts_is_refused(das, tmp_path):
    grafts_file(das)
    with pytest.raises(SystemExit, match="the repository has grafts"):
        named(das, tmp_path)


@pytest.mark.parametrize("legacy", ["remotes", "branches"])
def test_a_repository_with_remotes_in_git_s_legacy_files_is_refused(das, tmp_path, legacy):
    (das / ".git" / legacy).mkdir(exist_ok=True)
    (das / ".git" / legacy / "fork").write_text("URL: %s\nPull: +refs/heads/main:refs/remotes/das/main\n" % DAS)
    with pytest.raises(SystemExit, match=r"the repository has remotes in git's legacy files \(.*/%s/fork\)" % legacy):
        named(das, tmp_path)


def test_the_caller_s_git_and_tar_variables_change_nothing(das, tmp_path, monkeypatch):
    clean = named(das, tmp_path)
    made = (tmp_path / "out.tar.gz").read_bytes()
    for name, value in (("TAR_OPTIONS", "--exclude=*file"), ("GIT_INDEX_FILE", "/nonexistent"), ("GZIP", "-1"),
                        ("GIT_DIR", "/nonexistent")):
        monkeypatch.setenv(name, value)
    assert named(das, tmp_path) == clean
    assert (tmp_path / "out.tar.gz").read_bytes() == made


def test_a_file_name_with_a_line_break_is_listed_as_sha256sum_reads_it(das, tmp_path):
    odd = das / "src" / "a\nb\\c"
    odd.write_text("odd\n")
    git(das, "add", "-A")
    git(das, "commit", "-qm", "odd")
    git(das, "update-ref", "refs/remotes/das/main", "HEAD")
    named(das, tmp_path)
    unpacked = tmp_path / "unpacked"
    with tarfile.open(tmp_path / "out.tar.gz") as archive:
        archive.extractall(unpacked)
    tree = unpacked / "das-1.0"
    listed = (tree / ".commit").read_text().partition("\n")[2]
    done = subprocess.run(["sha256sum", "--strict", "-c", "-"], cwd=tree, input=listed.encode(),
                          stdout=subprocess.PIPE)
    assert done.returncode == 0 and "src/a\\nb\\\\c: OK" in done.stdout.decode()


def test_a_repository_made_from_the_tarball_passes_its_commit_on(das, tmp_path):
    """A distribution's repository of the tarball unpacked knows none of das's commits: the .commit
    it holds is passed on while every member is the one it lists."""
    named(das, tmp_path)
    tree = tmp_path / "distribution"
    with tarfile.open(tmp_path / "out.tar.gz") as archive:
        archive.extractall(tree)
    tree = tree / "das-1.0"
    git(tmp_path, "init", "-q", str(tree))
    git(tree, "add", "-A")
    git(tree, "commit", "-qm", "das 1.0")
    assert source.make(str(tree), str(tmp_path / "again.tar.gz"), "1.0", 0, DAS)[0] == git(das, "rev-parse", "HEAD")
    (tree / "src" / "sub" / "file").write_text("patched\n")
    git(tree, "commit", "-qam", "patched")
    assert source.make(str(tree), str(tmp_path / "again.tar.gz"), "1.0", 0, DAS)[0] is None


def untracked(tree, tmp_path):
    (tree / "src" / "build").mkdir()
    (tree / "src" / "build" / "notes.txt").write_text("notes\n")


def excluded(tree, tmp_path):
    with open(tree / ".git" / "info" / "exclude", "a") as file:
        file.write("notes.txt\n")
    (tree / "src" / "notes.txt").write_text("notes\n")


def skipped(tree, tmp_path):
    """A patch that git is told not to see."""
    (tree / "src" / "sub" / "file").write_text("patched\n")
    git(tree, "update-index", "--skip-worktree", "src/sub/file")
    assert git(tree, "status", "--porcelain") == ""


def shallow(tree, tmp_path):
    clone = tmp_path / "shallow"
    git(tmp_path, "clone", "-q", "--depth", "1", "file://%s" % tree, str(clone))
    mark_as_das(clone)
    return clone


def odd_names(tree, tmp_path):
    """A commit of das's with a link, and a name that holds ; " [ and \\."""
    os.symlink("../README.md", tree / "docs" / "link.md")
    (tree / "docs" / 'an;odd"[name\\.md').write_text("odd\n")
    git(tree, "add", "docs")
    git(tree, "commit", "-qm", "a link, an odd name")
    git(tree, "update-ref", "refs/remotes/das/main", "HEAD")


def what_it_holds(archive, top):
    """Each file of the tar archive under top (.commit aside): its mode and bytes, or the link it is."""
    held = {}
    for member in archive.getmembers():
        name = member.name[len(top):]
        if member.issym():
            held[name] = ("link", member.linkname)
        elif member.isfile() and name != ".commit":
            held[name] = (member.mode & 0o777, archive.extractfile(member).read())
    return held


@pytest.mark.parametrize("change, names", [(untracked, "das's"), (excluded, "das's"), (skipped, None),
                                           (shallow, "das's"), (odd_names, "its own")],
                         ids=lambda case: getattr(case, "__name__", str(case)))
def test_a_checkout_names_the_commit_whose_files_are_the_members(das, tmp_path, change, names):
    before = git(das, "rev-parse", "HEAD")
    tree = change(das, tmp_path) or das
    commit = {"das's": before, "its own": git(tree, "rev-parse", "HEAD"), None: None}[names]
    assert named(tree, tmp_path) == commit
    if commit:
        archived = subprocess.run(["git", "-C", str(tree), "-c", "tar.umask=0022", "archive", commit],
                                  check=True, stdout=subprocess.PIPE).stdout
        with tarfile.open(fileobj=io.BytesIO(archived)) as archive:
            files = what_it_holds(archive, "")
        with tarfile.open(tmp_path / "out.tar.gz") as archive:
            assert what_it_holds(archive, "das-1.0/") == files
    else:
        with tarfile.open(tmp_path / "out.tar.gz") as archive:
            assert "das-1.0/.commit" not in archive.getnames()


@pytest.mark.skipif(os.geteuid() != 0, reason="making a checkout another user's needs root")
def test_another_user_s_checkout_is_refused_in_git_s_words(das, tmp_path):
    subprocess.run(["chown", "-R", "nobody:nogroup", str(das)], check=True)
    with pytest.raises(SystemExit, match="dubious ownership"):
        named(das, tmp_path)
    assert not (tmp_path / "out.tar.gz").exists()


def test_the_parts_are_every_top_of_this_checkout_but_ci_s():
    """A file this checkout tracks is in the tarball, unless it is CI's, which a distribution does
    not build with."""
    if not os.path.exists(os.path.join(TOP, ".git")):
        pytest.skip("not a checkout: the tree of a source tarball")
    tops = {name.split("/")[0] for name in git(TOP, "ls-files", "-z").split("\0") if name}
    said("release/das_release/source.py: its PARTS, against the tops of what git ls-files lists but .ci",
         sorted(source.PARTS), sorted(tops - {".ci"}))
