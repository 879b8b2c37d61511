"""Debian's source packages, for a C library that Debian builds for other machines but not for
this build's: the source lines apt needs to fetch them, and the fetch itself. Only a package build,
on Debian, asks this, so Debian's python3-debian reads the control files, imported where it is used.

apt fetches a source package's files and checks each against the archive's signed Sources index;
dpkg-source checks them again against the .dsc as it unpacks them. Nothing comes from anywhere
but the archives this machine already takes its packages from, under the same keyring."""
import glob
import os
import re
import shutil

from .programs import run, said

# The first line of what `sources` writes: a file of apt's that begins so is this tool's own.
MADE = "# Made by release/das-release debian sources: the source of each archive this machine takes packages from"
# Of a deb entry's options, those its deb-src twin must share, or apt refuses the two ("Conflicting
# values set for option Signed-By").
SHARED = (("Signed-By", "signed-by"),)
# The options that turn apt's check of an archive's signature off, or weaken it: a source fetched
# under them would not be checked against a signed index, so an entry with one is refused.
UNCHECKED = (("Trusted", "trusted"), ("Allow-Insecure", "allow-insecure"), ("Allow-Weak", "allow-weak"),
             ("Allow-Downgrade-To-Insecure", "allow-downgrade-to-insecure"))


def debian_library(module):
    """A module of Debian's python3-debian (deb822, changelog), or a sentence saying how to get it."""
    import importlib
    import sys
    try:
        return importlib.import_module("debian." + module)
    except ImportError:
        raise SystemExit("the package build reads Debian's control files with python3-debian, which the Python that "
                         "runs this tool (%s) does not have: install Debian's python3-debian and run the tool with "
                         "Debian's /usr/bin/python3 (first on PATH)" % sys.executable) from None


def stanzas(text):
    """A deb822 file's stanzas, each {field: value} in order, as python3-debian reads them; a continued
    value keeps its lines, a comment is no field."""
    return [dict(stanza) for stanza in debian_library("deb822").Deb822.iter_paragraphs(text, use_apt_pkg=False)]


def one_line_entries(text):
    """A sources.list file's entries, each as a deb822 stanza would say it. By hand: Debian 12's
    python3-debian reads deb822 but not this one-line form."""
    found = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        words = re.match(r"^(deb|deb-src)\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s*(.*)$", line)
        if not words:
            continue
        entry = {"Types": words.group(1), "URIs": words.group(3), "Suites": words.group(4),
                 "Components": words.group(5)}
        for option in (words.group(2) or "").split():
            name, _, value = option.partition("=")
            for field, key in SHARED + UNCHECKED:
                if name.lower() == key:
                    entry[field] = value
        found.append(entry)
    return found


def entries(etc="/etc/apt"):
    """Every enabled entry of apt's sources here, but those of this tool's own file; an entry, binary
    or source, that turns apt's check of the archive's signature off stops it, named by its file."""
    paths = [os.path.join(etc, "sources.list")] + sorted(glob.glob(os.path.join(etc, "sources.list.d", "*")))
    found = []
    for path in paths:
        if not os.path.isfile(path) or not path.endswith((".list", ".sources")):
            continue
        with open(path, encoding="utf-8") as file:
            text = file.read()
        if text.startswith(MADE):
            continue
        for entry in stanzas(text) if path.endswith(".sources") else one_line_entries(text):
            if entry.get("Enabled", "yes").lower() != "no":
                checked(path, entry)
                found.append(entry)
    return found


def checked(path, entry):
    """Refuses an entry with an option that turns apt's check of the archive's signature off."""
    unchecked = {field.lower() for field, _ in UNCHECKED}
    for name, value in entry.items():
        if name.lower() in unchecked and value.strip().lower() not in ("no", "false", "0"):
            raise SystemExit("%s: the %s entry for %s says %s: %s, which turns off apt's check of the archive's "
                             "signature; a source fetched so would not be checked against the archive's signed "
                             "index, so this tool neither writes source lines nor fetches a source while it is "
                             "there: remove the option" % (path, entry.get("Types", "?"), entry.get("URIs", "?"),
                                                           name, value))


def sources(etc="/etc/apt"):
    """A deb822 file: for each archive suite apt takes binary packages from, and has no source
    line for yet, a deb-src stanza with the same keyring."""
    found = entries(etc)
    present = set()
    for entry in found:
        if "deb-src" in entry.get("Types", "").split():
            present.update((uri, suite) for uri in entry["URIs"].split() for suite in entry["Suites"].split())
    out = [MADE + ", with the same keyring.\n"]
    for entry in found:
        if "deb" not in entry.get("Types", "").split():
            continue
        uris = [uri for uri in entry["URIs"].split() if any(
            (uri, suite) not in present for suite in entry["Suites"].split())]
        if not uris:
            continue
        stanza = "\nTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n" % (
            " ".join(uris), entry["Suites"], entry.get("Components", ""))
        for field, _ in SHARED:
            if entry.get(field):
                stanza += "%s: %s\n" % (field, entry[field])
        out.append(stanza)
    return "".join(out)


def control(text):
    """The fields of a control file's first stanza (a .dsc's, its signature set aside)."""
    return dict(debian_library("deb822").Dsc(text))


def source_of(binary):
    """The source package, and its version, that the binary package comes from: the one installed
    here, which the other machines' builds link, or else apt's candidate. dpkg's database is asked
    first, since apt-cache reads every package list of every architecture to answer, which takes
    seconds where apt keeps no cache of them, as in Debian's container images."""
    installed = set()
    for line in said(["dpkg-query", "--show", "--showformat=${db:Status-Status}\t${source:Package}\t"
                      "${source:Version}\n", binary]).splitlines():
        status, _, found = line.partition("\t")
        if status == "installed":
            installed.add(tuple(found.split("\t")))
    if len(installed) == 1:
        return installed.pop()
    fields = control(said(["apt-cache", "show", "--no-all-versions", binary]))
    if "Version" not in fields:
        raise SystemExit("apt knows no package %s here" % binary)
    name, version = fields.get("Source", fields["Package"]), fields["Version"]
    found = re.match(r"^(\S+) \((\S+)\)$", name)
    if found:
        name, version = found.groups()
    return name, version


def fetch(binary, into=None, etc="/etc/apt"):
    """Checks that apt can fetch the source of the binary package here; with into, fetches it there,
    unpacked in into/source, beside its .dsc. Returns the .dsc's name (fetched, or only checked)."""
    entries(etc)
    name, version = source_of(binary)
    versions = [fields.get("Version") for fields in stanzas(said(["apt-cache", "showsrc", "--only-source", name]))]
    if version not in versions:
        raise SystemExit("apt has no source of %s %s (of %s) here: add the source lines of this machine's "
                         "archives, as docs/releasing.md shows (release/das-release debian sources), then run "
                         "apt-get update" % (name, version, binary))
    dsc = "%s_%s.dsc" % (name, re.sub(r"^[0-9]+:", "", version))
    if into is None:
        return dsc
    os.makedirs(into, exist_ok=True)
    shutil.rmtree(os.path.join(into, "source"), ignore_errors=True)
    run(["apt-get", "source", "--download-only", "--only-source", "%s=%s" % (name, version)], cwd=into)
    run(["dpkg-source", "--no-copy", "-x", os.path.join(into, dsc), os.path.join(into, "source")])
    return dsc
