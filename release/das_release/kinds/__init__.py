"""The kinds of package, one mapping of their names, as the table of builds gives them, to their
modules. A kind that holds one build's das has file_name(row, version) and make(build, out); one
that holds several builds' (the image) has make_all(release, builds, out) instead. Each writes its
package from the builds' staged installs, by its format's own tool, which its PROGRAMS name (each
with its Debian package), and says what it makes (WHAT)."""
from .. import source
from . import deb, image, rpm, tarball, zip

KINDS = {"deb": deb, "rpm": rpm, "tarball": tarball, "zip": zip, "image": image}


def kind(name):
    return KINDS[name]


def programs():
    """Every program that writes a file of the release, once, in the order it is first needed:
    {program: (its Debian package, what it writes)}; the source tarball's first."""
    found = {}
    for module in [source] + list(KINDS.values()):
        for program, package in module.PROGRAMS.items():
            found.setdefault(program, (package, module.WHAT))
    return found
