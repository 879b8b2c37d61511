"""Which commit the source tarball names: only one of das's repository, the newest whose files the
tree's are, modes included; a tree that knows none of das's passes its .commit on where it holds."""
import os
import subprocess
import tarfile

import pytest

from das_release import source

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
        if "." in part:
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
    return source.make(str(tree), str(tmp_path / "out.tar.gz"), "1.0", 0, DAS)


def test_a_clean_checkout_names_its_commit_and_the_members_are_its_files(das, tmp_path):
    assert named(das, tmp_path) == git(das, "rev-parse", "HEAD")
    with tarfile.open(tmp_path / "out.tar.gz") as archive:
        names = archive.getnames()
    assert names[0] == "das-1.0/.commit" and names == sorted(names)


def test_a_packaging_commit_names_das_s_and_a_patch_none(das, tmp_path):
    das_commit = git(das, "rev-parse", "HEAD")
    (das / "debian").mkdir()
    (das / "debian" / "control").write_text("Source: das\n")
    git(das, "add", "debian")
    git(das, "commit", "-qm", "packaging")
    assert named(das, tmp_path) == das_commit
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
    assert source.make(str(tree), str(again / "out.tar.gz"), "1.0", 0, DAS) == git(das, "rev-parse", "HEAD")
    assert (again / "out.tar.gz").read_bytes() == (tmp_path / "out.tar.gz").read_bytes()
    (tree / "src" / "sub" / "file").write_text("patched\n")
    assert source.make(str(tree), str(again / "out.tar.gz"), "1.0", 0, DAS) is None


def test_a_submodule_is_refused(das, tmp_path):
    git(das, "update-index", "--add", "--cacheinfo", "160000," + git(das, "rev-parse", "HEAD") + ",src/module")
    with pytest.raises(SystemExit, match="src/module: a submodule"):
        named(das, tmp_path)
