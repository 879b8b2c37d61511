"""A made release's RPMs, each read by rpm: its tags first, then its name, its files and their
modes and owners, rpmlint, and das answering from it, installed by rpm into a root of its own."""
import os

import pytest

from made import Wrong, answers, elf_kind, run, said

pytestmark = pytest.mark.release
KIND = "rpm"
FILES = {"/usr/bin/das": "100755", "/usr/share/licenses/das": "40755", "/usr/share/licenses/das/LICENSE": "100644",
         "/usr/share/man/man1/das.1.gz": "100644"}
TAGS = ("NAME", "VERSION", "RELEASE", "ARCH", "SUMMARY", "LICENSE", "URL", "VENDOR", "PACKAGER", "PREFIXES", "GROUP")


def tags(path):
    """The RPM's tags, by name, as rpm reads them, a line each."""
    said_ = run(["rpm", "-qp", "--queryformat", "".join("%%{%s}\\n" % tag for tag in TAGS), path], what=path)
    return dict(zip(TAGS, said_.split("\n")))


def test_its_tags_then_its_name(release, package):
    kind, name, (row,) = package
    found = tags(release.path(name))
    summary = release.facts["summary"]
    expected = {"NAME": release.facts["name"], "VERSION": release.version, "RELEASE": "1", "ARCH": row["rpm"],
                # RPM's own convention begins a summary with a capital.
                "SUMMARY": summary[:1].upper() + summary[1:], "LICENSE": release.facts["licence"],
                "URL": release.facts["homepage"], "VENDOR": release.facts["vendor"],
                "PACKAGER": release.facts["maintainer"],
                # Not relocatable, and no Group tag, which RPM no longer uses (rpm shows none as Unspecified).
                "PREFIXES": "(none)", "GROUP": "Unspecified"}
    for tag in TAGS:
        said("%s: its %s" % (name, tag), found.get(tag), expected[tag])
    said("the RPM of %s: its file name" % row["name"], name,
         "das-%s-%s.%s.rpm" % (found["VERSION"], found["RELEASE"], found["ARCH"]))


def test_its_files_their_modes_and_owners(release, package):
    kind, name, (row,) = package
    path = release.path(name)
    listed = run(["rpm", "-qp", "--queryformat", "[%{FILENAMES}\\t%{FILEMODES:octal}\\t%{FILEUSERNAME}:%{FILEGROUPNAME}"
                  "\\t%{FILEFLAGS:fflags}\\n]", path], what=name)
    found = {}
    for line in listed.splitlines():
        file, mode, owner, flags = line.split("\t")
        found[file] = mode
        said("%s: %s's owner and group" % (name, file), owner, "root:root")
        said("%s: whether %s is marked a licence" % (name, file), "l" in flags, file.startswith("/usr/share/licenses/das/"))
    said("%s: its files and their modes" % name, found, FILES)
    first = run(["rpm", "-qp", "--changelog", path], what=name).split("\n")[0]
    if not first.endswith(" - %s-1" % release.version):
        raise Wrong("%s: its changelog's first entry is %r, where it should be for %s-1" % (name, first, release.version))


def test_rpmlint_passes_it(release, package):
    kind, name, (row,) = package
    requires = run(["rpm", "-qpR", release.path(name)], what=name).split("\n")
    static = not [line for line in requires if line and not line.startswith("rpmlib(")]
    rules = os.path.join(release.project, "cmake/package", "rpmlintrc-static" if static else "rpmlintrc")
    run(["rpmlint", "-r", rules, release.path(name)], what=name)


def test_its_bundled_libraries_are_provided(release, package):
    """What das carries, as Fedora says it; the bill of materials says the same (test_made_bills)."""
    kind, name, (row,) = package
    provides = run(["rpm", "-qp", "--provides", release.path(name)], what=name).splitlines()
    if row["libc"] == "musl" and not [line for line in provides if line.startswith("bundled(musl) = ")]:
        raise Wrong("%s: its Provides say %s, where they should name bundled(musl), which its das carries"
                    % (name, ", ".join(provides)))


def test_das_answers_from_it_installed(release, package):
    kind, name, (row,) = package
    root = release.scratch(name)
    run(["rpm", "--root", root, "--initdb"], what=name)
    run(["rpm", "--root", root, "--install", "--nodeps", "--ignorearch", "--quiet", release.path(name)], what=name)
    das = os.path.join(root, "usr/bin/das")
    said("%s: its /usr/bin/das, linked" % name, elf_kind(das, row, name + ", installed by rpm: /usr/bin/das"), "static" if row["libc"] == "musl" else row["link"])
    answers(das, row, name + ", installed by rpm: /usr/bin/das")
