"""The release's provenance: an in-toto statement (v1) with a SLSA provenance (v1) predicate, as
das-<version>.provenance.json.

Its subjects are the artefacts, each by name and SHA-256. The build is defined by the build type (a
page of das's documentation), the preset, the source tarball's digest and, where the tarball names
one of das's commits, that commit in das's repository, and SOURCE_DATE_EPOCH. The resolved
dependencies are the Debian packages of the toolchain that each build read (its built-from record)
and of the programs that packaged them, each at its version and, where this machine's package lists
give it, with the SHA-256 of its .deb; a source package that a build made a library of, with the
SHA-256 of its .dsc. Nothing in it names a time, a path or a user."""
import os
import re

from . import builtfrom, cyclonedx, jsonout
from .programs import said

def statement(release, subjects, commit, epoch, records, programs):
    """subjects: {name: SHA-256}, the source tarball among them; records: the builds' built-from
    records; programs: the paths of the programs that packaged them."""
    # The packages of the programs, as the builds' records name theirs, from one look at the package
    # database for them all (a program of no package is not the Debian toolchain). Where /bin is
    # /usr/bin, it may know a program by either path.
    candidates = [(real, re.sub(r"^/usr/(s?bin)/", r"/\1/", real)) for real in map(os.path.realpath, programs)]
    owner = builtfrom.owners(sorted({path for pair in candidates for path in pair}))
    owned = sorted({owner.get(real) or owner[other] for real, other in candidates if real in owner or other in owner})
    tools = [tool for record in records for tool in record["toolchain"] if tool["source"]]
    tools += builtfrom.installed(owned).values() if owned else []
    sources, packages, digests = {}, [], {}
    for tool in tools:
        package = "%s:%s=%s" % (tool["binary"], tool["architecture"], tool["binary_version"])
        packages.append(package)
        sources[package] = "%s %s" % (tool["source"], tool["source_version"])
        if tool.get("sha256"):
            digests[package] = tool["sha256"]  # a source package built here: its .dsc's
    packages = sorted(set(packages))

    # The digests of their .debs, from one look at the package lists.
    debs = [package for package in packages if package not in digests]
    if debs:
        for entry in said(["apt-cache", "show"] + debs).split("\n\n"):
            fields = {}
            for field in ("Package", "Architecture", "Version", "SHA256"):
                found = re.search(r"^%s: ([^\n]+)$" % field, entry, re.M)
                if found:
                    fields[field] = found.group(1)
            if len(fields) == 4:
                digests["%(Package)s:%(Architecture)s=%(Version)s" % fields] = fields["SHA256"]

    source = release["source"]
    if source not in subjects:
        raise SystemExit("%s: the source tarball is not among the subjects" % source)
    dependencies = [{"name": source, "uri": release["releases"] + source,
                     "digest": {"sha256": subjects[source]}}]
    if commit:
        dependencies.append({"uri": "git+" + release["repository"], "digest": {"gitCommit": commit}})
    # A library built here from a source package: what each build linked of it, by digest.
    linked = {}
    for each in records:
        for library in each["embedded"]:
            if library.get("linked"):
                package = "%s:%s=%s" % (library["binary"], library["architecture"], library["binary_version"])
                linked.setdefault(package, []).append("%s: %s" % (each["platform"], library["linked"]))
    record = records[-1]
    for package in packages:
        name, _, rest = package.partition(":")
        architecture, _, version = rest.partition("=")
        entry = {"name": name, "uri": cyclonedx.purl(record, name, version, architecture),
                 "annotations": {"debian:source": sources[package]}}
        if package in linked:
            entry["annotations"]["das:linked"] = "; ".join(sorted(linked[package]))
        if package in digests:
            entry["digest"] = {"sha256": digests[package]}
        dependencies.append(entry)
    docs = release["homepage"] + "/docs/releasing.md"
    return {"_type": "https://in-toto.io/Statement/v1", "predicateType": "https://slsa.dev/provenance/v1",
            "subject": [{"name": name, "digest": {"sha256": subjects[name]}} for name in sorted(subjects)],
            "predicate": {
                "buildDefinition": {
                    "buildType": docs + "#the-build-and-its-provenance",
                    "externalParameters": {"preset": "package", "source": source, "SOURCE_DATE_EPOCH": str(epoch)},
                    "resolvedDependencies": dependencies},
                "runDetails": {"builder": {"id": docs + "#cutting-a-release",
                                           "version": {"distribution": record["distribution"]}}}}}


def write(path, *arguments):
    with open(path, "w", encoding="utf-8") as file:
        file.write(jsonout.styled(statement(*arguments)))
