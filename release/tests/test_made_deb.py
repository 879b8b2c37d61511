"""A made release's Debian packages, each read by dpkg-deb: its fields first, then its name, its
files and their modes and owners, lintian, and das answering from it, unpacked and installed by
dpkg into a root of its own; its manual page names the release and its summary."""
import gzip
import io
import os
import re
import tarfile

import pytest
from debian import deb822

from made import Wrong, answers, elf_kind, manual_page, run, said

pytestmark = pytest.mark.release
KIND = "deb"
FILES = {"usr/bin/das": 0o755, "usr/share/man/man1/das.1.gz": 0o644, "usr/share/doc/das/copyright": 0o644,
         "usr/share/doc/das/changelog.gz": 0o644}
STATIC = {"usr/share/lintian/overrides/das": 0o644}


def control(path):
    return deb822.Deb822(run(["dpkg-deb", "--field", path], what=path))


def members(path):
    """Its data's entries, by name, in the order they come."""
    data = run(["dpkg-deb", "--fsys-tarfile", path], what=path, binary=True)
    with tarfile.open(fileobj=io.BytesIO(data)) as tarball:
        return {member.name[2:].rstrip("/") if member.name.startswith("./") else member.name: member
                for member in tarball.getmembers() if member.name not in (".", "./")}


def test_its_fields_then_its_name(release, package):
    kind, name, (row,) = package
    path = release.path(name)
    fields = control(path)
    said("%s: its Architecture" % name, fields.get("Architecture"), row["debian"])
    said("%s: its Package" % name, fields.get("Package"), release.facts["name"])
    said("%s: its Version" % name, fields.get("Version"), release.version)
    said("%s: its Maintainer" % name, fields.get("Maintainer"), release.facts["maintainer"])
    said("%s: its Homepage" % name, fields.get("Homepage"), release.facts["homepage"])
    said("%s: its Description's first line" % name, fields.get("Description", "").split("\n")[0],
         release.facts["summary"])
    for field in ("Section", "Priority"):
        if not fields.get(field):
            raise Wrong("%s: its %s says nothing, where every package says one" % (name, field))
    # Only now the name, which follows from the fields.
    said("the .deb of %s: its file name" % row["name"], name,
         "das_%s_%s.deb" % (fields["Version"], fields["Architecture"]))


def test_its_files_their_modes_and_owners(release, package):
    kind, name, (row,) = package
    found = members(release.path(name))
    said("%s: its entries, in name order" % name, list(found), sorted(found))
    expected = dict(FILES, **(STATIC if row["link"] == "static" else {}))
    said("%s: its files" % name, sorted(n for n, m in found.items() if not m.isdir()), sorted(expected))
    for member_name, member in sorted(found.items()):
        mode = expected.get(member_name, 0o755)
        said("%s: %s's mode" % (name, member_name), oct(member.mode), oct(mode))
        said("%s: %s's owner and group" % (name, member_name), (member.uid, member.gid), (0, 0))
    for line in run(["ar", "tv", release.path(name)], what=name).splitlines():
        if not line.startswith("rw-r--r-- 0/0 "):
            raise Wrong("%s: its ar member %r is not 0644 and root's" % (name, line))


def test_lintian_passes_it(release, package):
    run(["lintian", "--fail-on", "error,warning", release.path(package[1])], what=package[1])


def test_das_answers_from_it_unpacked_and_installed(release, package):
    kind, name, (row,) = package
    path = release.path(name)
    unpacked = release.scratch(name)
    run(["dpkg", "-x", path, unpacked], what=name)
    das = os.path.join(unpacked, "usr/bin/das")
    linked = elf_kind(das, row, name + ": its usr/bin/das")
    said("%s: its usr/bin/das, linked" % name, linked, row["link"] if row["libc"] != "musl" else "static")
    answers(das, row, name + ": its usr/bin/das")
    fields = control(path)
    if linked == "static":
        said("%s, of a static das: its Depends" % name, fields.get("Depends"), None)
        if not fields.get("Built-Using"):
            raise Wrong("%s, of a static das: its Built-Using says nothing, where it names the C library it carries"
                        % name)
    elif not re.fullmatch(r"libc6 \(>= 2\.[0-9]+\)", fields.get("Depends", "")):
        raise Wrong("%s, of a dynamic das: its Depends says %r, where it should say libc6 (>= 2.N)"
                    % (name, fields.get("Depends")))
    # Installed-Size, as dpkg-gencontrol reckons it from the unpacked tree.
    gencontrol = release.scratch(name + ".gencontrol")
    os.makedirs(os.path.join(gencontrol, "debian"))
    with open(os.path.join(gencontrol, "debian", "control"), "w", encoding="utf-8") as file:
        file.write("Source: das\nMaintainer: %s\n\nPackage: das\nArchitecture: any\nDescription: -\n -\n"
                   % fields["Maintainer"])
    with open(os.path.join(gencontrol, "debian", "changelog"), "w", encoding="utf-8") as file:
        file.write("das (%s) unstable; urgency=low\n\n  * -\n\n -- %s  Thu, 01 Jan 1970 00:00:00 +0000\n"
                   % (release.version, fields["Maintainer"]))
    reckoned = deb822.Deb822(run(["dpkg-gencontrol", "-pdas", "-P" + unpacked, "-O"], cwd=gencontrol, what=name))
    said("%s: its Installed-Size (dpkg-gencontrol reckons it)" % name, fields.get("Installed-Size"),
         reckoned["Installed-Size"])
    # Installed by dpkg into a root of its own, with a database of its own.
    root = release.scratch(name + ".root")
    os.makedirs(os.path.join(root, "var/lib/dpkg/info"))
    os.makedirs(os.path.join(root, "var/lib/dpkg/updates"))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
    if row["debian"] != run(["dpkg", "--print-architecture"]).strip():
        run(["dpkg", "--root=" + root, "--add-architecture", row["debian"]])
    run(["dpkg", "--root=" + root, "--log=/dev/null", "--force-not-root", "--install", path], what=name)
    answers(os.path.join(root, "usr/bin/das"), row, name + ", installed by dpkg: /usr/bin/das")


def test_its_manual_page_names_the_release_and_its_summary(release, package):
    kind, name, rows = package
    data = run(["dpkg-deb", "--fsys-tarfile", release.path(name)], what=name, binary=True)
    with tarfile.open(fileobj=io.BytesIO(data)) as tarball:
        manual_page(release, name, gzip.decompress(tarball.extractfile("./usr/share/man/man1/das.1.gz").read()))
