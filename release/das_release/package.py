"""The package build's last step: from each build's staged install, every package its row names,
each with its bill of materials; the image of the builds that go into it; the source tarball; then
the provenance and SHA256SUMS over all of them."""
import json
import os
import shutil

from . import cyclonedx, provenance, release as releases, source
from .stage import sha256
from .kinds import kind


class Build:
    """A build of the table, as the package build made it."""

    def __init__(self, record, row, config, cmake):
        self.release, self.row, self.name, self.config, self.cmake = record, row, row["name"], config, cmake
        self.directory = record["builds"][self.name]["directory"]
        self.epoch, self.source, self.packages = record["epoch"], record["source_tree"], record["packages"]
        self.work = os.path.join(self.directory, "packaging")
        with open(os.path.join(self.directory, "das-build.json"), encoding="utf-8") as file:
            facts = json.load(file)
        self.static, self.readelf = facts["static"], facts["readelf"]
        self.built_from = os.path.join(self.directory, "built-from-%s.json" % config)
        with open(self.built_from, encoding="utf-8") as file:
            self.record = json.load(file)
        self.about = record["about"] + (" " + record["about_static"] if self.static else "")


def make(release_json, config, cmake):
    record = releases.read(release_json)
    table = releases.table_of(record)
    epoch = record["epoch"]
    packages = record["packages"]
    os.makedirs(packages, exist_ok=True)
    builds = [Build(record, row, config, cmake) for row in table.packaged()]
    for build in builds:
        shutil.rmtree(build.work, ignore_errors=True)
        for name in build.row["packages"]:
            module = kind(name)
            if hasattr(module, "make"):
                out = os.path.join(packages, record["builds"][build.name]["packages"][name])
                print("-- %s: %s" % (build.name, os.path.basename(out)), flush=True)
                module.make(build, out)
                cyclonedx.write(record, out, [build.record], epoch)
        shutil.rmtree(build.work, ignore_errors=True)
    # A kind that holds several builds (the image), once their own packages are made.
    for name in dict.fromkeys(name for build in builds for name in build.row["packages"]):
        module = kind(name)
        if hasattr(module, "make_all"):
            of = [build for build in builds if name in build.row["packages"]]
            out = os.path.join(packages, record["builds"][of[0].name]["packages"][name])
            print("-- %s: %s" % (", ".join(build.name for build in of), os.path.basename(out)), flush=True)
            module.make_all(record, of, out, os.path.join(os.path.dirname(os.path.abspath(release_json)), name), epoch)
            cyclonedx.write(record, out, [build.record for build in of], epoch)
    print("-- the source: " + record["source"], flush=True)
    commit, why = source.make(record["source_tree"], os.path.join(packages, record["source"]), record["version"],
                              epoch, record["repository"])
    print("-- the commit it names: %s" % (commit or "none, for " + why), flush=True)
    sums = {name: sha256(os.path.join(packages, name)) for name in record["files"] if name != record["provenance"]}
    records = [build.record for build in sorted(builds, key=lambda build: build.name)]
    # The programs that wrote the packages. Python, which runs this tool, is not named: which one
    # runs it follows the builder's PATH, which the packages do not.
    programs = [shutil.which(program) for program in ("tar", "gzip", "buildah", "dpkg-deb", "rpmbuild", "zip")]
    provenance.write(os.path.join(packages, record["provenance"]), record, sums, commit, epoch, records,
                     [program for program in programs if program])
    sums[record["provenance"]] = sha256(os.path.join(packages, record["provenance"]))
    with open(os.path.join(packages, "SHA256SUMS"), "w", encoding="utf-8") as file:
        file.write("".join("%s  %s\n" % (sums[name], name) for name in sorted(sums)))
    print("-- SHA256SUMS: %d files, in %s" % (len(sums), packages), flush=True)
