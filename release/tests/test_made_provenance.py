"""A made release's provenance: an in-toto statement with a SLSA provenance predicate whose
subjects are SHA256SUMS's files at their digests (but itself); it names the source tarball by its
digest, the commit of das's that it holds, the release's time, and the Debian packages that built
it as this machine has them, each .deb and the .dsc of a source built here by digest; and no time,
path or user of the build; and where the package build's trees lie beside the release, every Debian
package that a build read, found apart from the build's own records."""
import os
import re
import subprocess
import tarfile
import urllib.parse

import pytest

from das_release.table import TOP
from made import ENVIRONMENT, Wrong, json_of, run, said, the_archive_s, this_machine_s

pytestmark = pytest.mark.release
# The programs that build and package das, each named, whatever else is.
PROGRAMS = ("g++-12", "cmake", "dpkg", "rpm", "buildah")


@pytest.fixture(scope="module")
def statement(release):
    return json_of(release.path(release.provenance))


@pytest.fixture(scope="module")
def definition(statement):
    return statement["predicate"]["buildDefinition"]


def test_its_subjects_are_sha256sums_files(release, statement):
    name = release.provenance
    said("%s: its _type and predicateType" % name, (statement.get("_type"), statement.get("predicateType")),
         ("https://in-toto.io/Statement/v1", "https://slsa.dev/provenance/v1"))
    said("%s: its subjects and their SHA-256" % name,
         {subject["name"]: subject["digest"]["sha256"] for subject in statement["subject"]},
         {file: digest for file, digest in release.sums.items() if file != name})


def test_its_parameters_are_the_source_the_preset_and_the_release_s_time(release, definition):
    name = release.provenance
    said("%s: its externalParameters" % name, definition["externalParameters"],
         {"source": release.source, "preset": "package", "SOURCE_DATE_EPOCH": str(release.epoch)})
    anchor = definition["buildType"].partition("#")[2]
    with open(release.project + "/docs/releasing.md", encoding="utf-8") as page:
        headings = [re.sub(r"[^a-z0-9 -]", "", line[3:].strip().lower()).replace(" ", "-")
                    for line in page if line.startswith("## ")]
    if anchor not in headings:
        raise Wrong("%s: its buildType points to #%s, which docs/releasing.md has no heading for" % (name, anchor))


def test_it_names_the_source_by_digest_and_its_commit(release, definition):
    name = release.provenance
    first = definition["resolvedDependencies"][0]
    said("%s: its first resolved dependency, the source tarball" % name,
         (first["name"], first["uri"], first["digest"]), (release.source, release.facts["releases"] + release.source,
                                                          {"sha256": release.sums[release.source]}))
    with tarfile.open(release.path(release.source)) as tarball:
        try:
            commit = tarball.extractfile(release.top + ".commit").read().decode().split("\n")[0]
        except KeyError:
            commit = None
    said("%s: the commit it names, as the source tarball's .commit does" % name,
         ["%s@%s" % (dependency["uri"], dependency["digest"]["gitCommit"])
          for dependency in definition["resolvedDependencies"] if "gitCommit" in dependency.get("digest", {})],
         ["git+%s@%s" % (release.facts["repository"], commit)] if commit else [])


def debian_packages(definition):
    """Each Debian package it names: (its name, version, architecture, SHA-256 or None)."""
    for dependency in definition["resolvedDependencies"]:
        found = re.fullmatch(r"pkg:deb/[^/]+/([^@]+)@([^?]+)\?arch=([^&]+)(&.*)?", dependency["uri"])
        if found:
            yield (found.group(1), urllib.parse.unquote(found.group(2)), found.group(3),
                   dependency.get("digest", {}).get("sha256"))


@pytest.mark.apt
def test_every_debian_package_it_names_is_this_machine_s_by_its_digest(release, definition):
    name = release.provenance
    listed = apt_digests([(package, version, architecture) for package, version, architecture, digest
                          in debian_packages(definition) if architecture != "source" and digest])
    for package, version, architecture, digest in debian_packages(definition):
        if architecture == "source":
            # A source package a build made its C library of: the archive's, by its .dsc's digest.
            if not digest:
                raise Wrong("%s: the source package %s %s, built here, is named by no .dsc digest" % (name, package, version))
            the_archive_s(name, package, version, digest)
            continue
        this_machine_s(name, package, version, architecture)
        if digest:
            said("%s: the SHA-256 of %s %s (%s)'s .deb, as apt's lists give it" % (name, package, version, architecture),
                 digest, listed.get((package, version, architecture)))
    named = {dependency.get("name") for dependency in definition["resolvedDependencies"]}
    said("%s: the programs it names of %s" % (name, ", ".join(PROGRAMS)), [p for p in PROGRAMS if p in named],
         list(PROGRAMS))


def apt_digests(packages):
    """The SHA-256 of each package's .deb, as apt's lists give it, in one question for them all."""
    from debian import deb822
    text = run(["apt-cache", "show"] + ["%s:%s=%s" % (p, a, v) for p, v, a in packages], check=False)
    return {(paragraph["Package"], paragraph["Version"], paragraph["Architecture"]): paragraph.get("SHA256")
            for paragraph in deb822.Packages.iter_paragraphs(text, use_apt_pkg=False)}


def test_nothing_of_when_where_or_by_whom_it_was_built(release, statement):
    name = release.provenance
    def texts(value):
        if isinstance(value, dict):
            for key, item in value.items():
                if key in ("startedOn", "finishedOn"):
                    raise Wrong("%s: names a time of the build, %s: %s" % (name, key, item))
                yield from texts(item)
        elif isinstance(value, list):
            for item in value:
                yield from texts(item)
        elif isinstance(value, str):
            yield value
    leaks = [text for text in texts(statement) if re.search(r"^/|/(home|root|tmp|work)/|nobody", text)]
    said("%s: the paths and users it names" % name, leaks, [])


def build_trees(release):
    """The trees of the package build that made the release (its release.json lies beside the folder
    of the packages, naming each build's directory), found apart from the build's own records."""
    trees = [build["directory"] for build in release.builds_beside().values()]
    if not trees:
        pytest.skip("no release.json beside %s: no build trees to ask what the builds read" % release.folder)
    if not all(os.path.isdir(tree) for tree in trees):
        pytest.skip("the build trees that the release.json beside %s names are not there" % release.folder)
    return trees


def read_by(tree, work):
    """Each file outside the source and the temporary directory that the tree's compile of das reads
    (-M, with the build's flags) or that its compiler runs to compile and link it (-v, with the build's
    own link commands, the last of which links), and where it leads."""
    with open(os.path.join(tree, "CMakeFiles", "das.dir", "link.txt"), encoding="utf-8") as file:
        commands = file.read().strip().split("\n")
    with open(os.path.join(tree, "CMakeFiles", "das.dir", "flags.make"), encoding="utf-8") as file:
        flags = " ".join(re.findall(r"^CXX_(?:DEFINES|INCLUDES|FLAGS) = (.*)$", file.read(), re.M))
    link = re.sub(r"-Map=[^ ,]*", "-Map=%s/map" % work, re.sub(r" -o [^ ]*", " -o %s/das" % work, commands[-1]))
    # Each is the shell's text, as make runs it.
    said = ""
    for script in ('%s %s -v -M "$1"' % (link.split(" ")[0], flags), "\n".join(commands[:-1] + [link + " -v"])):
        done = subprocess.run(["/bin/bash", "-ec", script, "-", os.path.join(TOP, "src", "das.cpp")], cwd=tree,
                              env=ENVIRONMENT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        said += done.stdout.decode("utf-8", "replace")
        if done.returncode:
            raise Wrong("%s: the compile or the link of das failed, saying:\n%s" % (tree, said[-3000:]))
    files = set()
    for path in re.split(r"[ \\\n]+", said):
        if path.startswith("/") and os.path.isfile(path) and not path.startswith((TOP + "/", "/tmp/")):
            files.update((path, os.path.realpath(path)))
    return sorted(files)


def test_every_debian_package_a_build_read_is_named(release, definition, tmp_path):
    named = {"%s:%s" % (package, architecture) for package, _, architecture, _ in debian_packages(definition)}
    for tree in build_trees(release):
        said_ = run(["dpkg-query", "-S"] + read_by(tree, str(tmp_path)), check=False)
        for package in sorted(set(re.findall(r"^([^ ,:]+(?::[a-z0-9]+)?)[^ ]*: ", said_, re.M))):
            if ":" not in package:
                package = run(["dpkg-query", "-W", "-f", "${Package}:${Architecture}", package])
            if package not in named:
                raise Wrong("%s: names no %s, which the %s build read" % (release.provenance, package, tree))
