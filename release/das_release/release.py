"""What a release is, written once at a package build's configure time into release.json, which
every later step reads by name: the project's details and its packages' words, where the builds and
the packages are, and which file each step makes."""
import json
import os

from . import checks, facts, jsonout, table
from .kinds import kind


def project(source, binary, epoch, packaged=False):
    """The project's facts and the release's time; a package build's paths, which reach rpmbuild's
    files and the records of what was built, checked too."""
    details = facts.read(source)
    if packaged:
        for what, value in (("the source directory", source), ("the build directory", binary)):
            checks.path(what, value)
        kind("rpm").work_directory()
    details["epoch"] = epoch
    return details


def write(path, details, source, binary, packages, builds_table):
    """release.json: details, and for each build that goes into a package its directory and the file
    of each kind of package its row names; the files of every step, which SHA256SUMS lists."""
    record = dict(details)
    # Where the packages are: relative to release.json's directory where they lie under it, so that
    # a copy of the build's directory, release.json and packages together, is signed where it lies.
    packages = os.path.abspath(packages)
    inside = os.path.commonpath([packages, binary]) == binary
    record["packages"] = os.path.relpath(packages, binary) if inside else packages
    # The source and the builds, relative to release.json's directory, so that a checkout moved
    # whole, its build tree in it, is still released from where it lies.
    record["source_tree"] = os.path.relpath(source, binary)
    record["builds"], files = {}, []
    for row in builds_table.packaged():
        made = {name: kind(name).file_name(row, details["version"]) for name in row["packages"]}
        record["builds"][row["name"]] = {"directory": row["name"], "packages": made}
        for name in row["packages"]:
            for file in (made[name], made[name] + ".cdx.json"):
                if file not in files:
                    files.append(file)
    record["source"] = "das-%s.tar.gz" % details["version"]
    record["provenance"] = "das-%s.provenance.json" % details["version"]
    record["files"] = files + [record["source"], record["provenance"]]
    with open(path, "w", encoding="utf-8") as file:
        file.write(jsonout.styled(record))


def read(path):
    """release.json, with its packages' directory resolved and the epoch the builder's
    SOURCE_DATE_EPOCH, where set."""
    if not os.path.exists(path):
        raise SystemExit("%s: not there; make the release first (cmake --workflow --preset package)" % path)
    with open(path, encoding="utf-8") as file:
        record = json.load(file)
    here = os.path.dirname(os.path.abspath(path))
    record["packages"] = os.path.join(here, record["packages"])
    record["source_tree"] = os.path.normpath(os.path.join(here, record["source_tree"]))
    for build in record["builds"].values():
        build["directory"] = os.path.join(here, build["directory"])
    if os.environ.get("SOURCE_DATE_EPOCH"):
        record["epoch"] = int(os.environ["SOURCE_DATE_EPOCH"])
    return record


def table_of(record):
    return table.Table(os.path.join(record["source_tree"], "cmake", "builds.json"))
