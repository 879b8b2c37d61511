"""A made release, as the checks of it read it: the folder that SHA256SUMS lies in, and what the
release itself says of the project (its source tarball's facts, table of builds and changelog), so
that a release made from changed facts is checked against those. Every program runs in an
environment set here, and every failure is a sentence: the file, the field, what it says and what
it should say."""
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

# The release tool beside these tests, whether pytest or a stage of CI runs this; no bytecode beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from das_release import changelog, facts as project_facts, table as builds_table
from das_release.kinds import KINDS

# Debian's programs, in C's words, whatever the caller's environment says.
ENVIRONMENT = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
               "HOME": os.environ.get("HOME", "/nonexistent"), "TZ": "UTC0"}


# What begins a secret key, OpenPGP's or minisign's, written apart so that this file holds neither.
SECRETS = (b"BEGIN PGP PRIVATE" + b" KEY", b"minisign encrypted secret" + b" key")


def secret_in(path):
    """The words of a secret key that the file holds, if it holds one; else None."""
    with open(path, "rb") as file:
        data = file.read()
    return next((secret.decode() for secret in SECRETS if secret in data), None)


class Wrong(AssertionError):
    """A made release that is not as it should be, in a sentence."""


def said(what, says, should):
    """Checks that what `what` names says `should`; else a sentence with both, or, for two mappings
    or two lists, with what differs alone."""
    if says == should:
        return
    if isinstance(says, dict) and isinstance(should, dict):
        differ = ["%s: %r, not %r" % (key, says.get(key, "(none)"), should.get(key, "(none)"))
                  for key in sorted(set(says) | set(should), key=str) if says.get(key, ()) != should.get(key, ())]
        raise Wrong("%s: where it differs, %s" % (what, "; ".join(differ)))
    if isinstance(says, list) and isinstance(should, list) and sorted(map(repr, says)) != sorted(map(repr, should)):
        extra = [item for item in says if item not in should]
        missing = [item for item in should if item not in says]
        raise Wrong("%s: %s" % (what, "; ".join(filter(None, [
            "has %s, which it should not" % ", ".join(map(repr, extra)) if extra else "",
            "lacks %s" % ", ".join(map(repr, missing)) if missing else ""]))))
    raise Wrong("%s says %r, where it should say %r" % (what, says, should))


def run(command, what=None, input=None, binary=False, check=True, env=None, cwd=None):
    """What the program says on its standard output; its failure, a sentence naming what it read."""
    done = subprocess.run(command, input=input, capture_output=True, env=dict(ENVIRONMENT, **(env or {})), cwd=cwd,
                          text=not binary)
    if check and done.returncode != 0:
        said_ = "\n".join(text if not binary else text.decode("utf-8", "replace")
                          for text in (done.stdout if not binary else b"", done.stderr)).strip()
        raise Wrong("%s: %s ended with status %d, saying:\n%s" % (what or command[-1], command[0], done.returncode,
                                                                 said_[-3000:]))
    return done.stdout


class Release:
    """The release in `folder`."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        sums = self.path("SHA256SUMS")
        if not os.path.isfile(sums):
            raise Wrong("%s: no SHA256SUMS there, so it holds no release" % self.folder)
        with open(sums, encoding="utf-8") as file:
            self.sums = {}
            for number, line in enumerate(file, 1):
                found = re.fullmatch(r"([0-9a-f]{64})  ([^/\n]+)\n", line)
                if not found:
                    raise Wrong("%s: line %d is not a SHA-256 digest, two blanks and a file name: %r"
                                % (sums, number, line))
                self.sums[found.group(2)] = found.group(1)
        sources = [name for name in self.sums if re.fullmatch(r"das-[0-9.]+\.tar\.gz", name)]
        if len(sources) != 1:
            raise Wrong("%s: lists %s, where a release has one source tarball das-VERSION.tar.gz"
                        % (sums, ", ".join(sources) or "none"))
        self.source = sources[0]
        self.version = self.source[len("das-"):-len(".tar.gz")]
        self.top = "das-%s/" % self.version
        # The project as this release's source says it.
        self.project = tempfile.mkdtemp(prefix="das-release-project.")
        with tarfile.open(self.path(self.source)) as tarball:
            for name in ("cmake/project.json", "cmake/builds.json", "docs/changelog", "cmake/package/rpmlintrc", "docs/releasing.md", "README.md",
                         "cmake/package/rpmlintrc-static"):
                member = tarball.extractfile(self.top + name)
                os.makedirs(os.path.dirname(os.path.join(self.project, name)), exist_ok=True)
                with open(os.path.join(self.project, name), "wb") as file:
                    file.write(member.read())
        self.facts = project_facts.read(self.project)
        self.table = builds_table.Table(os.path.join(self.project, "cmake", "builds.json"))
        self.epoch = changelog.Newest(os.path.join(self.project, "docs", "changelog")).epoch
        self.provenance = "das-%s.provenance.json" % self.version

    def path(self, name):
        return os.path.join(self.folder, name)

    def builds_beside(self):
        """The builds of the package build that made the release, by name, as its release.json (which
        lies beside the folder of the packages) records them, each directory made whole; none for a
        release without it."""
        record = os.path.join(os.path.dirname(self.folder), "release.json")
        if not os.path.isfile(record):
            return {}
        return {name: dict(build, directory=os.path.join(os.path.dirname(self.folder), build["directory"]))
                for name, build in json_of(record)["builds"].items()}

    def packages(self):
        """Each package the table says the release has: (its kind, its file, the rows of the builds
        that went into it), in the table's order."""
        found = {}
        for row in self.table.packaged():
            for kind in row["packages"]:
                name = KINDS[kind].file_name(row, self.version)
                found.setdefault(name, (kind, name, []))[2].append(row)
        return list(found.values())

    def scratch(self, name):
        path = os.path.join(self.project, "scratch", name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def close(self):
        shutil.rmtree(self.project, ignore_errors=True)


@functools.lru_cache(maxsize=None)
def release_of(folder):
    return Release(folder)


def manual_page(release, what, page):
    """The manual page `page` (troff's bytes) of a package, `what`: its header names the release's
    version and its date, the changelog's newest entry's, and man renders its NAME line as das, a
    dash and the summary, whatever the summary holds."""
    date = time.strftime("%Y-%m-%d", time.gmtime(release.epoch))
    said("%s: its manual page's header" % what, [line for line in page.decode("utf-8").split("\n") if line.startswith(".TH ")],
         ['.TH DAS 1 %s "das %s" "User Commands"' % (date, release.version)])
    path = os.path.join(release.scratch(what + ".man"), "das.1")
    with open(path, "wb") as file:
        file.write(page)
    rendered = run(["man", "-l", path], env={"MANWIDTH": "400"}, what=what + ": its manual page").split("\n")
    name = rendered[rendered.index("NAME") + 1].strip() if "NAME" in rendered else None
    if not name or not re.fullmatch(r"das \S %s" % re.escape(release.facts["summary"]), name):
        raise Wrong("%s: its manual page's NAME line, as man renders it, is %r, where it should be das, a dash and %r"
                    % (what, name, release.facts["summary"]))


def json_of(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except ValueError as error:
        raise Wrong("%s: not JSON: %s" % (path, error)) from None


@functools.lru_cache(maxsize=None)
def readelf(path):
    return run(["readelf", "-hldsW", path], what=path)


def elf_kind(path, row, what):
    """Checks that the Linux program at path (what names it) is a position-independent executable for the row's
    machine, with full RELRO and a stack that is not executable, either static or needing the C
    library alone; says which."""
    elf = readelf(path)
    machine = re.search(r"^\s*Machine:\s*(.*?)\s*$", elf, re.M)
    said("%s: its ELF header's Machine" % what, machine and machine.group(1), row["readelf"])
    if not re.search(r"Type:\s*DYN", elf):
        raise Wrong("%s: its ELF header's Type is not DYN: it is not position-independent" % what)
    if not re.search(r"GNU_STACK.* RW +0x", elf):
        raise Wrong("%s: its GNU_STACK segment is not RW: its stack is executable" % what)
    if "GNU_RELRO" not in elf:
        raise Wrong("%s: it has no GNU_RELRO segment" % what)
    needed = re.findall(r"\(NEEDED\)\s*Shared library: \[(.*)\]", elf)
    interpreter = re.search(r"\[Requesting program interpreter: (.*)\]", elf)
    if not interpreter:
        if needed:
            raise Wrong("%s: needs %s but has no interpreter" % (what, ", ".join(needed)))
        return "static"
    if "Flags: NOW PIE" not in elf:
        raise Wrong("%s: its FLAGS_1 is not NOW PIE: it does not bind at once" % what)
    more = [library for library in needed if library not in ("libc.so.6", os.path.basename(interpreter.group(1)))]
    if more:
        raise Wrong("%s: needs %s, more than the C library" % (what, ", ".join(more)))
    return "dynamic"


def runner(path, row):
    """The command that runs the Linux program at path, of the row's machine, here."""
    if not row["runner"]:
        return [path]
    return [row["runner"], "-L", "/usr/" + row["triplet"], path]


def answers(path, row, what):
    """das at path (what names it), given " -17 rest", greets and answers das -17, with status 0."""
    mode = os.stat(path).st_mode
    if mode & 0o111 != 0o111:
        raise Wrong("%s: mode %o, not executable by all: das must run for every user" % (what, mode & 0o7777))
    done = subprocess.run(runner(path, row), input=b" -17 rest\n", capture_output=True, env=ENVIRONMENT)
    said("%s, given \" -17 rest\": what it wrote and its status" % what, (done.stdout, done.returncode),
         (b"Hello, world!\ndas -17", 0))


@functools.lru_cache(maxsize=None)
def installed():
    """Every package this machine has installed: {(package, architecture): (version, source, source's version)}."""
    said_ = run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\t${Package}\t${Architecture}\t${Version}\t"
                 "${source:Package}\t${source:Version}\n"])
    found = {}
    for line in said_.splitlines():
        status, package, architecture, version, source, source_version = line.split("\t")
        if status.startswith("ii"):
            found[(package, architecture)] = (version, source, source_version)
    return found


def this_machine_s(what, package, version, architecture, source=None, source_version=None):
    """Checks that this machine has the package installed, at that version, from that source."""
    has = installed().get((package, architecture))
    if has is None:
        raise Wrong("%s: names %s (%s), which this machine has not installed" % (what, package, architecture))
    said("%s: the version of %s (%s)" % (what, package, architecture), version, has[0])
    if source is not None:
        said("%s: the source of %s (%s)" % (what, package, architecture), (source, source_version), has[1:])


@functools.lru_cache(maxsize=None)
def published_source(package):
    """The archive's source package, as apt's signed index has it: {version: the .dsc's SHA-256}."""
    from debian import deb822
    found = {}
    text = run(["apt-cache", "showsrc", "--only-source", package], check=False)
    for paragraph in deb822.Sources.iter_paragraphs(text, use_apt_pkg=False):
        for entry in paragraph.get("Checksums-Sha256", []):
            if entry["name"].endswith(".dsc"):
                found[paragraph["Version"]] = entry["sha256"]
    return found


def the_archive_s(what, package, version, dsc):
    """Checks that the archive has the source package at that version, its .dsc of that digest."""
    versions = published_source(package)
    if version not in versions:
        raise Wrong("%s: names the source package %s %s, which the archive does not have (it has %s)"
                    % (what, package, version, ", ".join(sorted(versions)) or "none"))
    said("%s: the SHA-256 of %s %s's .dsc" % (what, package, version), dsc, versions[version])


def upstream(version):
    """A Debian version's upstream part: no epoch, no Debian revision."""
    version = version.split(":", 1)[-1]
    return version.rsplit("-", 1)[0] if "-" in version else version


# The CycloneDX project's schemas, as its JavaScript library ships them, at a version checked here.
CYCLONEDX = "@cyclonedx/cyclonedx-library@10.3.0"
CYCLONEDX_SHA256 = "9833bd949052eb18218dd64b13ad62d9246f7395eef01c66dad08fcbacf74f01"


@functools.lru_cache(maxsize=None)
def cyclonedx_validator():
    """CycloneDX 1.5's schema, from its library's npm package, fetched once into a cache."""
    import hashlib
    import jsonschema
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "das-ci")
    packed = os.path.join(cache, "cyclonedx-cyclonedx-library-10.3.0.tgz")
    if not os.path.exists(packed):
        os.makedirs(cache, exist_ok=True)
        run(["npm", "pack", "--silent", CYCLONEDX], cwd=cache)
    with open(packed, "rb") as file:
        said("%s: its SHA-256" % packed, hashlib.sha256(file.read()).hexdigest(), CYCLONEDX_SHA256)
    store = {}
    with tarfile.open(packed) as library:
        for member in library.getmembers():
            if member.name.startswith("package/res/schema/") and member.name.endswith(".schema.json"):
                schema = json.load(library.extractfile(member))
                name = os.path.basename(member.name)
                # The library's files say SNAPSHOT in their names, the schemas' references do not.
                store["http://cyclonedx.org/schema/" + name] = schema
                store["http://cyclonedx.org/schema/" + name.replace(".SNAPSHOT", "")] = schema
    schema = store["http://cyclonedx.org/schema/bom-1.5.schema.json"]
    return jsonschema.Draft7Validator(schema, resolver=jsonschema.RefResolver.from_schema(schema, store=store),
                                      format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)


def bill_errors(bill):
    """What CycloneDX 1.5's schema finds wrong in the bill, and each reference that names no component."""
    errors = ["%s: %s" % ("/".join(map(str, error.absolute_path)), error.message)
              for error in cyclonedx_validator().iter_errors(bill)]
    refs = {bill["metadata"]["component"]["bom-ref"]} | {component["bom-ref"] for component in bill.get("components", [])}
    return errors + ["dependencies: %s is no component's bom-ref" % ref for dependency in bill.get("dependencies", [])
                     for ref in [dependency["ref"], *dependency.get("dependsOn", [])] if ref not in refs]

