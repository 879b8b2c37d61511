"""The table of builds, cmake/builds.json: a row for each build of das beside this machine's own,
each field read by its name. From it: the presets of every build, and what a package build needs
from Debian."""
import json
import os
import platform

from . import jsonout
from .checks import Bad, build_name, text
from .kinds import KINDS, programs

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The fields whose value is a list (every other is a text, or null).
LISTS = ("packages", "runner_packages")


class Table:
    def __init__(self, path=None):
        self.path = path or os.path.join(TOP, "cmake", "builds.json")
        try:
            with open(self.path, encoding="utf-8") as file:
                document = json.load(file)
        except OSError as error:
            raise Bad("%s: cannot be read: %s" % (self.path, error.strerror)) from None
        except ValueError as error:
            raise Bad("%s: not JSON: %s" % (self.path, error)) from None
        if not (isinstance(document, dict) and isinstance(document.get("fields"), dict)
                and isinstance(document.get("builds"), list)):
            raise Bad('%s: not a table of builds: an object with an object "fields" and a list "builds"' % self.path)
        self.fields = list(document["fields"])
        self.builds = document["builds"]
        names = set()
        for number, build in enumerate(self.builds, 1):
            where = "%s: row %d" % (self.path, number)
            if not isinstance(build, dict):
                raise Bad("%s: not an object of fields" % where)
            missing = [field for field in self.fields if field not in build]
            unknown = [field for field in build if field not in document["fields"]]
            if missing or unknown:
                raise Bad("%s (%s): %s" % (
                    where, build.get("name", "?"),
                    "; ".join(filter(None, ["no field " + ", ".join(missing) if missing else "",
                                            "no such field: " + ", ".join(unknown) if unknown else ""]))))
            build_name(where, build["name"])
            where = "%s (%s)" % (where, build["name"])
            for field in self.fields:
                value = build[field]
                if field in LISTS:
                    if not isinstance(value, list):
                        raise Bad("%s: the field %s: a list, not %r" % (where, field, value))
                    for item in value:
                        text("%s: the field %s" % (where, field), item)
                elif value is not None:
                    text("%s: the field %s" % (where, field), value)
            if build["name"] in names:
                raise Bad("%s: a second build named %s" % (where, build["name"]))
            names.add(build["name"])
            for name in build["packages"]:
                if name not in KINDS:
                    raise Bad("%s: the field packages: no such kind of package: %s (the kinds: %s)"
                              % (where, name, ", ".join(KINDS)))

    def __getitem__(self, name):
        for build in self.builds:
            if build["name"] == name:
                return build
        raise KeyError(name)

    def packaged(self):
        """The builds that go into a package, in the table's order."""
        return [build for build in self.builds if build["packages"]]


def compiler_package(build, machine=None):
    """The Debian package of the build's compiler on this machine: g++ where das is for it."""
    if build["system"] == "Linux" and build["uname"] == (machine or platform.machine()):
        return "g++"
    return build["compiler_package"]


# The package build's own tools: CMake and a compiler for das of this machine, Python 3 for this
# tool and Debian's library for Debian's control files and changelog; and the packages of the
# programs that write the release (kinds.programs()).
TOOLS = ["cmake", "make", "g++", "python3", "python3-debian"]
# What unpacks a source package that a build fetches (dpkg-source); make builds it.
SOURCE_TOOL = "dpkg-dev"


def debian_needs(table, host_architecture, machine=None, tested=False):
    """What a package build needs from Debian: (the architectures to add, the packages), each
    sorted, each name once; or, tested, what every build needs to be built and tested here (its
    compiler, C library and runner)."""
    packages = set() if tested else set(TOOLS) | {package for package, _ in programs().values()}
    architectures = set()
    for build in table.builds if tested else table.packaged():
        packages.add(compiler_package(build, machine))
        if tested:
            packages.update(build["runner_packages"])
        if build["libc_from_source"]:
            packages.add(SOURCE_TOOL)
        if build["libc_package"]:
            packages.add(build["libc_package"])
            if build["debian"] != host_architecture:
                architectures.add(build["debian"])
    return sorted(architectures), sorted(packages)


MADE = ("Made by release/das-release presets from the table of builds, cmake/builds.json: change "
        "the table and run that again, not this file.")


def presets(table):
    """For each build: configure (the tests against its das), build, test and workflow presets of
    its name, on the "test" and "base" presets of cmake/presets/base.json."""
    document = {"version": 6, "include": ["base.json"], "vendor": {"das": MADE},
                "configurePresets": [], "buildPresets": [], "testPresets": [], "workflowPresets": []}
    for build in table.builds:
        name = build["name"]
        tested = "tested under " + build["runner"] if build["runner"] else "tested here"
        document["configurePresets"].append({
            "name": name, "inherits": "test",
            "displayName": "das for %s on %s (%s, %s), %s" % (build["system"], build["uname"], build["libc"],
                                                            build["link"], tested),
            "binaryDir": "${sourceDir}/build/" + name,
            "cacheVariables": {"DAS_TEST_BUILD": name}})
        document["buildPresets"].append({"name": name, "configurePreset": name})
        document["testPresets"].append({"name": name, "configurePreset": name, "inherits": "base"})
        document["workflowPresets"].append({
            "name": name, "displayName": document["configurePresets"][-1]["displayName"],
            "description": "Configures and builds das for %s on %s, and runs the suite against it, %s."
                           % (build["system"], build["uname"], tested),
            "steps": [{"type": step, "name": name} for step in ("configure", "build", "test")]})
    return jsonout.styled(document)


def bracket(text):
    """A CMake bracket argument that holds text as it is: no variable, escape or ';' in it is read."""
    equals = 0
    while "]%s]" % ("=" * equals) in text + "]":
        equals += 1
    return "[%s[%s]%s]" % ("=" * equals, text, "=" * equals)


def cmake_file(table, digest):
    """cmake/builds.cmake: the table as CMake reads it, set once by this tool, so that CMake parses no
    JSON of its own: DAS_BUILDS, the builds' names in the table's order; DAS_BUILD_FIELDS, the fields'
    names; DAS_BUILD_<name>_<FIELD> for each field of each build (FIELD in capitals; a list for a list,
    empty for null). It stops a configuration where the table has changed since (digest, its SHA-256)."""
    lines = ["# " + MADE.replace("this file", "this file: the table as CMake reads it"),
             "include_guard(GLOBAL)",
             "set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/builds.json)",
             "file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/builds.json das_table_digest)",
             'if(NOT das_table_digest STREQUAL "%s")' % digest,
             '  message(FATAL_ERROR "cmake/builds.cmake: made from another cmake/builds.json than this one: run '
             'release/das-release presets")',
             "endif()",
             "set(DAS_BUILD_FIELDS %s)" % " ".join(table.fields),
             "set(DAS_BUILDS %s)" % " ".join(build["name"] for build in table.builds)]
    for build in table.builds:
        for field in table.fields:
            value = build[field]
            items = value if isinstance(value, list) else [] if value is None else [value]
            lines.append("set(DAS_BUILD_%s_%s%s)" % (build["name"], field.upper(),
                                                    "".join(" " + bracket(item) for item in items) or ' ""'))
    return "\n".join(lines) + "\n"
