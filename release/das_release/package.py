"""The package build's last step: from each build's staged install, every package its row names,
each with its bill of materials; the image of the builds that go into it; the source tarball; then
the provenance and SHA256SUMS over all of them."""
import json
import os
import shutil
import tempfile

from . import cyclonedx, provenance, release as releases, source
from .stage import sha256
from . import kinds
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
        self.description = record["description"] + (" " + record["description_static"] if self.static else "")


# What the package step and signing write in the packages' directory, beside the files of the release.
SIGNATURES = (".asc", ".minisig")
KEYS = ("das-release-key.asc", "das-release.pub")


def ours(record, packages):
    """The packages' directory holds only what a release writes there (the release's files,
    SHA256SUMS, signatures and keys), or is not there yet: one that holds anything else is not this
    tool's to replace."""
    if not os.path.exists(packages):
        return
    known = set(record["files"]) | {"SHA256SUMS"} | set(KEYS)
    others = sorted(name for name in os.listdir(packages)
                    if name not in known and not (name.endswith(SIGNATURES) and name[:name.rindex(".")] in known))
    if others:
        raise SystemExit("%s: holds files that no release writes (%s), so the release does not replace it: move them, "
                         "or make the packages elsewhere (-DDAS_PACKAGE_DIR=<directory>)"
                         % (packages, ", ".join(others[:5])))


def kept(done, made):
    """The signatures and public keys of the release in done go with the one just made where its
    SHA256SUMS is the same, byte for byte: they sign the same files. Else they are dropped, and it
    says so."""
    signed = sorted(name for name in os.listdir(done) if name.endswith(SIGNATURES) or name in KEYS) \
        if os.path.isdir(done) else []
    if not signed:
        return
    with open(os.path.join(done, "SHA256SUMS"), "rb") as before, open(os.path.join(made, "SHA256SUMS"), "rb") as now:
        same = before.read() == now.read()
    if not same:
        print("-- SHA256SUMS changed: the signatures of the release before (%s) are dropped; sign this one"
              % ", ".join(signed), flush=True)
        return
    for name in signed:
        shutil.copy2(os.path.join(done, name), os.path.join(made, name))
    print("-- SHA256SUMS is the one signed before: its signatures and keys kept", flush=True)


def make(release_json, config, cmake):
    record = releases.read(release_json)
    table = releases.table_of(record)
    epoch = record["epoch"]
    # The release is made aside, beside the packages' directory, and put in its place only when it
    # is whole: a step that fails leaves the release that was there, and says which step it was.
    done = record["packages"]
    ours(record, done)
    os.makedirs(os.path.dirname(done), exist_ok=True)
    packages = record["packages"] = tempfile.mkdtemp(prefix=".packages.", dir=os.path.dirname(done))
    steps = []
    try:
        _make(record, release_json, packages, table, epoch, config, cmake, steps)
    except BaseException as error:
        shutil.rmtree(packages, ignore_errors=True)
        if isinstance(error, SystemExit) and steps:
            raise SystemExit("%s\nThe release is not made: the step %s failed, for the reason above; %s is as it "
                             "was." % (error.code, steps[-1], done)) from None
        raise
    os.chmod(packages, 0o755)
    kept(done, packages)
    if os.path.exists(done):
        old = tempfile.mkdtemp(prefix=".packages-old.", dir=os.path.dirname(done))
        os.rename(done, os.path.join(old, "packages"))
        os.rename(packages, done)
        shutil.rmtree(old)
    else:
        os.rename(packages, done)
    print("-- SHA256SUMS: %d files, in %s" % (len(record["files"]), done), flush=True)


def _make(record, release_json, packages, table, epoch, config, cmake, steps):
    def step(what):
        steps.append(what)
        print("-- " + what, flush=True)
    builds = [Build(record, row, config, cmake) for row in table.packaged()]
    for build in builds:
        shutil.rmtree(build.work, ignore_errors=True)
        for name in build.row["packages"]:
            module = kind(name)
            if hasattr(module, "make"):
                out = os.path.join(packages, record["builds"][build.name]["packages"][name])
                step("%s: %s" % (build.name, os.path.basename(out)))
                module.make(build, out)
                cyclonedx.write(record, out, [build.record], epoch)
        shutil.rmtree(build.work, ignore_errors=True)
    # A kind that holds several builds (the image), once their own packages are made.
    for name in dict.fromkeys(name for build in builds for name in build.row["packages"]):
        module = kind(name)
        if hasattr(module, "make_all"):
            of = [build for build in builds if name in build.row["packages"]]
            out = os.path.join(packages, record["builds"][of[0].name]["packages"][name])
            step("%s: %s" % (", ".join(build.name for build in of), os.path.basename(out)))
            module.make_all(record, of, out, os.path.join(os.path.dirname(os.path.abspath(release_json)), name), epoch)
            cyclonedx.write(record, out, [build.record for build in of], epoch)
    step("the source: " + record["source"])
    commit, why = source.make(record["source_tree"], os.path.join(packages, record["source"]), record["version"],
                              epoch, record["repository"])
    print("-- the commit it names: %s" % (commit or "none, for " + why), flush=True)
    step("the provenance and SHA256SUMS")
    sums = {name: sha256(os.path.join(packages, name)) for name in record["files"] if name != record["provenance"]}
    records = [build.record for build in sorted(builds, key=lambda build: build.name)]
    # The programs that wrote the packages. Python, which runs this tool, is not named: which one
    # runs it follows the builder's PATH, which the packages do not.
    programs = [shutil.which(program) for program in kinds.programs()]
    provenance.write(os.path.join(packages, record["provenance"]), record, sums, commit, epoch, records,
                     [program for program in programs if program])
    sums[record["provenance"]] = sha256(os.path.join(packages, record["provenance"]))
    with open(os.path.join(packages, "SHA256SUMS"), "w", encoding="utf-8") as file:
        file.write("".join("%s  %s\n" % (sums[name], name) for name in sorted(sums)))
