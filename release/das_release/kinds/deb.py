"""The Debian package of a build whose row says deb: dpkg-deb --root-owner-group, from the build's
install of the components program and deb (the page compressed, the licence as Debian's copyright
file beside the changelog, and lintian's override for a static program) and a control file."""
import hashlib
import os
import re

from .. import stage
from ..programs import run

WHAT = "The Debian packages"
PROGRAMS = {"dpkg-deb": "dpkg"}


def file_name(row, version):
    return "das_%s_%s.deb" % (version, row["debian"])


def control_value(text):
    """A control file's field: a line of its own, whose next lines (the long description) each
    begin with a blank, an empty one as " .". """
    lines = text.split("\n")
    return "\n".join([lines[0]] + [" " + (line if line.strip() else ".") for line in lines[1:]])


def newest_glibc(build, program):
    """The newest version of the C library whose symbols a dynamic das uses, as dpkg-shlibdeps would
    say; readelf's words follow the locale, so it is read in C's."""
    said = run([build.readelf, "--version-info", "--wide", program])
    versions = [tuple(int(part) for part in found.split(".")) for found in re.findall(r"Name: GLIBC_([0-9.]+)", said)]
    if not versions:
        raise SystemExit("%s asks for no version of the C library" % program)
    return ".".join(str(part) for part in max(versions))


def relations(glibc, record):
    """The control file's relations: a dynamic das depends on the C library at the newest version
    whose symbols it uses (glibc; None for a static das); and what das carries of other packages'
    code, as Debian says it: each source package at its exact version, the one its library's package
    was built from and, for a cross package, the one whose code that repackages."""
    text = "Depends: libc6 (>= %s)\n" % glibc if glibc else ""
    built_using = set()
    for library in record["embedded"]:
        built_using.add("%s (= %s)" % (library["source"], library["source_version"]))
        built_using.add("%s (= %s)" % (library["origin"], library["origin_version"]))
    if built_using:
        text += "Built-Using: %s\n" % ", ".join(sorted(built_using))
    return text


def make(build, out):
    release = build.release
    root = os.path.join(build.work, "deb")
    stage.stage(build, root, "/usr", ("program", "deb"))
    # Installed-Size as dpkg-gencontrol reckons it: each file in KiB, rounded up, and 1 for each
    # directory, the tree's top among them.
    size, md5sums = 1, []
    for entry in stage.entries(root):
        path = os.path.join(root, entry)
        if os.path.isdir(path) and not os.path.islink(path):
            size += 1
        else:
            size += (os.lstat(path).st_size + 1023) // 1024
        # md5sums lists files only: a link has no bytes of its own.
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as file:
                md5sums.append("%s  %s\n" % (hashlib.md5(file.read()).hexdigest(), entry))
    glibc = None if build.static else newest_glibc(build, os.path.join(root, "usr/bin/das"))
    control = ("Package: %s\nVersion: %s\nArchitecture: %s\nMaintainer: %s\nInstalled-Size: %d\n%s"
               "Section: utils\nPriority: optional\nHomepage: %s\nDescription: %s\n" % (
                   release["name"], release["version"], build.row["debian"], control_value(release["maintainer"]),
                   size, relations(glibc, build.record), control_value(release["homepage"]),
                   control_value(release["summary"] + "\n" + build.description)))
    debian = os.path.join(root, "DEBIAN")
    os.makedirs(debian)
    with open(os.path.join(debian, "control"), "w", encoding="utf-8") as file:
        file.write(control)
    with open(os.path.join(debian, "md5sums"), "w", encoding="utf-8") as file:
        file.write("".join(md5sums))
    stage.normalise(debian, build.epoch, [debian, os.path.join(debian, "control"), os.path.join(debian, "md5sums")])
    run(["dpkg-deb", "--root-owner-group", "--build", root, out], build.epoch)
