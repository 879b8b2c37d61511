"""A made release's musl tarballs: a static das, its manual page and its licence, each a file of
root's with the mode of an executable or of data, in name order; das answers from it, and its manual
page names the release and its summary."""
import os
import tarfile

import pytest

from made import answers, elf_kind, manual_page, said

pytestmark = pytest.mark.release
KIND = "tarball"
FILES = {"bin/das": 0o755, "share/man/man1/das.1": 0o644, "share/doc/das/LICENSE": 0o644}


def test_its_files_then_its_name(release, package):
    kind, name, (row,) = package
    with tarfile.open(release.path(name)) as tarball:
        members = tarball.getmembers()
    said("%s: its members, in name order" % name, [member.name for member in members],
         sorted(member.name for member in members))
    said("%s: its members and their modes" % name, {member.name: oct(member.mode) for member in members},
         {file: oct(mode) for file, mode in FILES.items()})
    for member in members:
        said("%s: %s, its kind, owner and group" % (name, member.name), (member.type, member.uid, member.gid),
             (tarfile.REGTYPE, 0, 0))
    said("the tarball of %s: its file name" % row["name"], name,
         "das-%s-linux-%s-%s.tar.gz" % (release.version, row["uname"], row["libc"]))


def test_das_answers_from_it(release, package):
    kind, name, (row,) = package
    unpacked = release.scratch(name)
    with tarfile.open(release.path(name)) as tarball:
        tarball.extractall(unpacked)
    das = os.path.join(unpacked, "bin/das")
    said("%s: its bin/das, linked" % name, elf_kind(das, row, name + ": its bin/das"), "static")
    answers(das, row, name + ": its bin/das")


def test_its_manual_page_names_the_release_and_its_summary(release, package):
    kind, name, rows = package
    with tarfile.open(release.path(name)) as tarball:
        manual_page(release, name, tarball.extractfile("share/man/man1/das.1").read())
