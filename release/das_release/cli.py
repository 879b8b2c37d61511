"""release/das-release COMMAND ...: das's release tool (release/das-release COMMAND --help)."""
import argparse
import os
import platform
import signal
import sys

from . import builtfrom, changelog, cyclonedx, debsource, facts, jsonout, pages, release, source, table
from .programs import run


def configure(arguments):
    newest = changelog.Newest(os.path.join(arguments.source, "docs", "changelog"))
    details = release.project(arguments.source, arguments.binary, newest.epoch,
                              packaged=bool(arguments.release or arguments.build))
    if newest.version != details["version"]:
        mismatch = ("docs/changelog: its newest entry is for das %s, but the project is version %s: add an entry "
                    "for %s" % (newest.version, details["version"], details["version"]))
        if arguments.release:
            raise SystemExit(mismatch)
        print("Warning: " + mismatch, file=sys.stderr)
    pages.manual(arguments.source, arguments.binary, details, newest.date)
    if arguments.rc:
        pages.resources(arguments.source, arguments.binary, details, arguments.rc)
    if arguments.build:
        pages.write(os.path.join(arguments.binary, "das-build.json"), jsonout.styled(
            {"build": arguments.build, "static": arguments.static.upper() in ("ON", "1", "TRUE", "YES", "Y"),
             "readelf": arguments.readelf}))
    if arguments.release:
        release.write(os.path.join(arguments.binary, "release.json"), details, arguments.source, arguments.binary,
                      arguments.release, table.Table(os.path.join(arguments.source, "cmake", "builds.json")))


def show_facts(arguments):
    details = facts.read()
    if arguments.fact == "released":
        print(changelog.Newest(os.path.join(table.TOP, "docs", "changelog")).epoch)
    elif arguments.fact not in details:
        raise SystemExit("facts: no fact %s (the facts: %s, released)" % (arguments.fact, ", ".join(details)))
    else:
        print(details[arguments.fact])


def package(arguments):
    from . import package as packaging
    packaging.make(arguments.release, arguments.config, arguments.cmake)


def builds(arguments):
    """For each build (where --where FIELD=VALUE, those whose field is that), its name, or the fields
    --fields names, split by tabs: "-" for null or an empty list, a list's items split by commas."""
    builds = table.Table()
    fields = arguments.fields.split(",") if arguments.fields else ["name"]
    where, _, value = (arguments.where or "").partition("=")
    for name in fields + ([where] if where else []):
        if name not in builds.fields:
            raise SystemExit("table: cmake/builds.json has no field %s (its fields: %s)" % (name, ", ".join(builds.fields)))
    def word(value):
        if isinstance(value, list):
            value = ",".join(value)
        return "-" if value is None or value == "" else str(value)
    for build in builds.builds:
        if not where or word(build[where]) == value:
            print("\t".join(word(build[field]) for field in fields))


def libc(arguments):
    from . import libc as built
    if arguments.what == "record":
        built.record(arguments.prefix, arguments.source_package)
    else:
        if not arguments.dsc:
            raise SystemExit("libc check: name the .dsc the library must be built from with --dsc")
        built.check(arguments.prefix, arguments.source_package, arguments.dsc)


def list_programs(arguments):
    from .kinds import programs
    for program, (package, what) in programs().items():
        print("%s\t%s\t%s" % (program, package, what))


def presets(arguments):
    from .stage import sha256
    builds = table.Table()
    for path, text in ((arguments.out, table.presets(builds)),
                       (arguments.cmake_out, table.cmake_file(builds, sha256(builds.path)))):
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)


def debian(arguments):
    if arguments.what == "sources":
        sys.stdout.write(debsource.sources())
        return
    if arguments.what == "fetch-source":
        if not arguments.package:
            raise SystemExit("debian fetch-source: name the binary package whose source to fetch")
        print(debsource.fetch(arguments.package, arguments.into))
        return
    host = run(["dpkg", "--print-architecture"]).strip()
    architectures, packages = table.debian_needs(table.Table(), host, platform.machine(), arguments.what == "tested")
    for name in architectures if arguments.what == "architectures" else packages:
        print(name)


def make_source(arguments):
    commit, why = source.make(arguments.tree, arguments.out, arguments.version, arguments.epoch, arguments.repository)
    if not commit:
        print("The source tarball names no commit: " + why, file=sys.stderr)
    print(commit or "")


def verify_source(arguments):
    from . import verifysource
    print(verifysource.verify(arguments.tarball, arguments.repository or facts.read()["repository"]))


def built_from(arguments):
    if bool(arguments.built_here) != bool(arguments.source_package):
        raise SystemExit("built-from: --built-here and --source-package go together")
    builtfrom.write(arguments.out, link_map=arguments.map, compiler=arguments.compiler, linker=arguments.linker,
                    cmake=arguments.cmake, platform=arguments.platform, depfiles=arguments.depfile,
                    os_release=arguments.os_release, prefix=arguments.built_here,
                    source_package=arguments.source_package)


def bill(arguments):
    import json
    record = release.read(arguments.release)
    records = []
    for path in arguments.built_from:
        with open(path, encoding="utf-8") as file:
            records.append(json.load(file))
    with open(arguments.out, "w", encoding="utf-8") as file:
        file.write(jsonout.styled(cyclonedx.bill(record, arguments.package, records, record["epoch"])))


def sign(arguments):
    from . import sign as signing
    signing.sign(arguments.release, arguments.openpgp_key, arguments.minisign_key)


def aur(arguments):
    from . import aur as arch
    arch.write(arguments.release, arguments.aur)


def stop_on_signals():
    """SIGTERM and SIGHUP (a closed terminal, a stopped job) stop the tool as Ctrl-C does: each step
    then removes what it had made aside and leaves the release as it was."""
    def stopped(number, frame):
        raise KeyboardInterrupt(signal.Signals(number).name)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stopped)


class Version(argparse.Action):
    """--version: das's version, from the project's facts, read only when asked."""

    def __init__(self, option_strings, dest, **kwargs):
        super().__init__(option_strings, dest, nargs=0, help="print das's version and exit")

    def __call__(self, parser, namespace, values, option_string=None):
        print("das %s" % facts.read()["version"])
        parser.exit()


def unknown_option(parser, commands, argv):
    """An option that the command it was given to does not know is named, with that command's usage,
    before anything else is said of the command line (such as an option it lacks)."""
    chosen = parser
    for word in argv:
        if word == "--":
            return
        if not word.startswith("-") or word == "-":
            if chosen is parser and word in commands.choices:
                chosen = commands.choices[word]
            continue
        if word.split("=", 1)[0] not in chosen._option_string_actions:
            chosen.error("no such option: %s" % word.split("=", 1)[0])


def main(argv=None):
    parser = argparse.ArgumentParser(prog="release/das-release", description="das's release tool")
    parser.add_argument("--version", action=Version)
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)
    here = lambda path: os.path.abspath(path)  # noqa: E731

    command = commands.add_parser("configure", help="at CMake's configure time: the manual page, das.exe's "
                                  "resource script, a build's facts and a package build's release.json")
    command.add_argument("--source", required=True, help="the source tree, whose cmake/project.json it reads")
    command.add_argument("--binary", required=True, help="the build tree, where it writes")
    command.add_argument("--rc", metavar="MANIFEST", help="write das.rc, with this application manifest")
    command.add_argument("--build", help="a build of the table, in a package build: write das-build.json")
    command.add_argument("--static", default="OFF", help="with --build: whether that build links das statically "
                         "(CMake's ON or OFF)")
    command.add_argument("--readelf", default="", help="with --build: that build's readelf, which reads its das")
    command.add_argument("--release", metavar="PACKAGES", help="the top of a package build: write release.json, "
                         "whose packages go into PACKAGES")
    command.set_defaults(run=configure)

    command = commands.add_parser("package", help="make the release from the builds a package build made")
    command.add_argument("--release", type=here, default="build/package/release.json", help="the release, as the package build's configuration wrote it (default: %(default)s)")
    command.add_argument("--config", default="Release", help="the configuration of the builds to install "
                         "(default: %(default)s)")
    command.add_argument("--cmake", default="cmake", help="the cmake that installs each build (default: %(default)s)")
    command.set_defaults(run=package)

    command = commands.add_parser("facts", help="print one of the project's facts (cmake/project.json, checked), "
                                  "or what follows from them: vendor, contact, releases; or the release's time, "
                                  "released, in seconds since 1970, from docs/changelog")
    command.add_argument("fact", help="name, version, summary, description, description_static, homepage, "
                         "repository, maintainer, licence; vendor, contact, releases; or released")
    command.set_defaults(run=show_facts)

    command = commands.add_parser("table", help="check the table of builds, cmake/builds.json, and list its builds, "
                                  "a line each")
    command.add_argument("--fields", metavar="FIELD,...", help="print these fields of each build, split by tabs "
                         "(\"-\" for none, a list's items split by commas), not its name")
    command.add_argument("--where", metavar="FIELD=VALUE", help="only the builds whose field is that")
    command.set_defaults(run=builds)

    command = commands.add_parser("programs", help="the programs that write the release, a line each: the "
                                  "program, its Debian package and what it writes, split by tabs")
    command.set_defaults(run=list_programs)

    command = commands.add_parser("presets", help="write the presets of every build of the table, and the table "
                                  "as CMake reads it")
    command.add_argument("--out", default=os.path.join(table.TOP, "cmake", "presets", "builds.json"),
                         help="where to write the presets (default: cmake/presets/builds.json)")
    command.add_argument("--cmake-out", default=os.path.join(table.TOP, "cmake", "builds.cmake"),
                         help="where to write the table for CMake (default: cmake/builds.cmake)")
    command.set_defaults(run=presets)

    command = commands.add_parser("debian", help="what a package build needs from Debian, a line each: the "
                                  "architectures to add, the packages; or what every build needs to be tested here; "
                                  "the source lines apt needs (a deb822 file); or fetch a binary package's source "
                                  "(only check that apt can, without --into) and print its .dsc's name")
    command.add_argument("what", metavar="WHAT", choices=("architectures", "packages", "tested", "sources", "fetch-source"),
                         help="which of them: architectures, packages, tested, sources or fetch-source")
    command.add_argument("package", nargs="?", help="fetch-source: the binary package")
    command.add_argument("--into", type=here, help="fetch-source: the directory to fetch it into")
    command.set_defaults(run=debian)

    command = commands.add_parser("source", help="write the source tarball of a tree; print the commit it names")
    command.add_argument("--tree", required=True, help="the source tree, a git checkout or not")
    command.add_argument("--out", required=True, help="the tarball to write")
    command.add_argument("--version", required=True, help="the version, which names its top directory")
    command.add_argument("--epoch", type=int, required=True, help="the time of every member, in seconds since 1970")
    command.add_argument("--repository", required=True, help="das's repository, whose commits it may name")
    command.set_defaults(run=make_source)

    command = commands.add_parser("verify-source", help="prove a source tarball das's: make it again from the "
                                  "commit its .commit names, fetched from das's repository, and compare the bytes")
    command.add_argument("tarball", help="the source tarball, das-<version>.tar.gz")
    command.add_argument("--repository", help="the repository to fetch from (default: das's, from "
                         "cmake/project.json; git's insteadOf rules apply)")
    command.set_defaults(run=verify_source)

    command = commands.add_parser("built-from", help="what went into a build's das, from its link map")
    for option, meaning in (("map", "the link map of das"), ("out", "the record to write"),
                            ("compiler", "the compiler that compiled das"), ("linker", "the linker that linked it"),
                            ("cmake", "the cmake that built it"), ("platform", "what it is for, as the row says")):
        command.add_argument("--" + option, required=True, help=meaning)
    command.add_argument("--depfile", action="append", default=[], help="a compiler's list of the headers it read "
                         "(again for each)")
    command.add_argument("--os-release", default="/etc/os-release", help="the distribution's os-release "
                         "(default: %(default)s)")
    command.add_argument("--built-here", type=here, metavar="PREFIX", help="where a C library built here from a "
                         "Debian source package is installed")
    command.add_argument("--source-package", type=here, metavar="DIR", help="the directory of that source "
                         "package's .dsc")
    command.set_defaults(run=built_from)

    command = commands.add_parser("libc", help="record what a C library built here from Debian's source is, once "
                                  "installed; or check that a library built elsewhere is what its record says")
    command.add_argument("what", choices=("record", "check"), help="record or check")
    command.add_argument("--prefix", required=True, type=here, help="where the library is installed")
    command.add_argument("--source-package", required=True, type=here, help="the directory of its .dsc")
    command.add_argument("--dsc", help="check: the .dsc it must be built from, by name")
    command.set_defaults(run=libc)

    command = commands.add_parser("bill", help="write a package's bill of materials")
    command.add_argument("--release", type=here, default="build/package/release.json", help="the release, as the package build's configuration wrote it (default: %(default)s)")
    command.add_argument("--package", required=True, help="the package the bill is of")
    command.add_argument("--built-from", action="append", required=True, help="the record of a build whose das it "
                         "holds (again for each)")
    command.add_argument("--out", required=True, help="the bill to write")
    command.set_defaults(run=bill)

    command = commands.add_parser("sign", help="sign the release with the releaser's keys")
    command.add_argument("--openpgp-key", required=True, help="the releaser's OpenPGP key, by its fingerprint or "
                         "an address only it has")
    command.add_argument("--minisign-key", default=os.path.expanduser("~/.minisign/minisign.key"),
                         help="the releaser's minisign secret key (default: ~/.minisign/minisign.key)")
    command.add_argument("--release", type=here, default="build/package/release.json", help="the release, as the package build's configuration wrote it (default: %(default)s)")
    command.set_defaults(run=sign)

    command = commands.add_parser("aur", help="write the AUR's PKGBUILD and .SRCINFO for the signed release")
    command.add_argument("--aur", type=here, default="build/package/aur", help="where to write them: a new or "
                         "empty directory, the clone of the AUR's repository, or one this step wrote (default: "
                         "build/package/aur)")
    command.add_argument("--release", type=here, default="build/package/release.json", help="the release, as the package build's configuration wrote it (default: %(default)s)")
    command.set_defaults(run=aur)

    if not (sys.argv[1:] if argv is None else argv):
        parser.print_help(sys.stderr)
        raise SystemExit(2)
    unknown_option(parser, commands, sys.argv[1:] if argv is None else argv)
    arguments = parser.parse_args(argv)
    stop_on_signals()
    # Every failure is a sentence and status 1, never a traceback: the tool's own refusals say what is
    # wrong and what to do; a file that cannot be read or written is named with the system's reason.
    try:
        arguments.run(arguments)
    except KeyboardInterrupt:
        raise SystemExit("release/das-release %s: interrupted; nothing more is written" % arguments.command) from None
    except OSError as error:
        raise SystemExit("release/das-release %s: %s%s" % (
            arguments.command, error.filename + ": " if error.filename else "", error.strerror or error)) from None
    except (ValueError, KeyError, TypeError) as error:
        raise SystemExit("release/das-release %s failed: %s: %s (a fault of the tool's, or of a file it read that "
                         "another program changed: make the release again)"
                         % (arguments.command, type(error).__name__, error)) from None
