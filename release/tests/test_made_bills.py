"""A made release's bills of materials, one beside each package: a valid CycloneDX document, naming
the package by its digest, and the code das carries at the versions this machine built it with, as
the package's own fields say it too; and one made on a machine that is not exactly Debian names what
it can. The releasing page's commands that read them work as printed."""
import os
import re
import shutil

import pytest

import pages
from das_release.table import TOP
from made import ENVIRONMENT, Wrong, bill_errors, json_of, run, said, the_archive_s, this_machine_s, upstream
from test_made_deb import control

pytestmark = pytest.mark.release
# What a build's das carries, by its C library.
CARRIES = {"musl": "musl", "ucrt": "mingw-w64"}


def properties(entry):
    return {item["name"]: item["value"] for item in entry.get("properties", [])}


def test_it_is_a_valid_cyclonedx_document(release, package):
    name = package[1] + ".cdx.json"
    said("%s: what the CycloneDX 1.5 schema finds wrong" % name, bill_errors(json_of(release.path(name))), [])


def test_it_names_its_package_by_digest(release, package):
    kind, name, rows = package
    component = json_of(release.path(name + ".cdx.json"))["metadata"]["component"]
    where = "%s.cdx.json: its component's" % name
    said(where + " name", component.get("name"), release.facts["name"])
    said(where + " version", component.get("version"), release.version)
    said(where + " description", component.get("description"), release.facts["summary"])
    said(where + " SHA-256", [h["content"] for h in component.get("hashes", []) if h["alg"] == "SHA-256"],
         [release.sums[name]])
    said(where + " references", {r["type"]: r["url"] for r in component.get("externalReferences", [])},
         {"website": release.facts["homepage"], "distribution": name})


def test_every_debian_package_it_names_is_this_machine_s(release, package):
    kind, name, rows = package
    name += ".cdx.json"
    bill = json_of(release.path(name))
    for entry in bill.get("components", []) + bill["metadata"].get("tools", {}).get("components", []):
        found = properties(entry)
        if "debian:package" not in found:
            continue
        binary, version, architecture = found["debian:package"].split(" ")
        source, source_version = found["debian:source"].split(" ")
        if architecture == "source":
            # Built here from the archive's source: named by its .dsc's digest.
            dsc = [h["content"] for h in entry.get("hashes", []) if h["alg"] == "SHA-256"]
            if entry.get("type") == "application" and not dsc:
                raise Wrong("%s: %s %s, built here from source, is named by no .dsc digest" % (name, source, version))
            if dsc:
                the_archive_s(name, source, source_version, dsc[0])
        else:
            this_machine_s(name, binary, version, architecture, source, source_version)
        # A library is named by the source package of its code, which security trackers know.
        if entry.get("type") == "library" and "-cross" in entry.get("purl", "").split("@")[0]:
            raise Wrong("%s: %s is named by the cross package %s, not the source of its code" % (name, entry["name"], entry["purl"]))


def test_what_it_says_das_carries_is_upstream_s_and_the_package_says_so_too(release, package):
    kind, name, rows = package
    bill = json_of(release.path(name + ".cdx.json"))
    carried = bill.get("components", [])
    for component in carried:
        found = properties(component)
        origin = found.get("debian:built-using") or found.get("debian:source")
        said("%s.cdx.json: the version of %s, upstream's (Debian's is %s)" % (name, component["name"], origin),
             component.get("version"), upstream(origin.split(" ")[1]))
    embedded = {component["name"] for component in carried}
    for row in rows:
        if CARRIES.get(row["libc"]) and CARRIES[row["libc"]] not in embedded:
            raise Wrong("%s.cdx.json: names %s, where %s's das carries %s" % (
                name, ", ".join(sorted(embedded)) or "nothing", row["name"], CARRIES[row["libc"]]))
    if kind == "deb":
        built_using = sorted({"%s (= %s)" % tuple(properties(c)[key].split(" ")) for c in carried
                              for key in ("debian:source", "debian:built-using") if key in properties(c)})
        said("%s: its Built-Using, which its bill says" % name, control(release.path(name)).get("Built-Using"),
             ", ".join(built_using) or None)
    elif kind == "rpm":
        provides = [line for line in run(["rpm", "-qp", "--provides", release.path(name)], what=name).splitlines()
                    if line.startswith("bundled(")]
        said("%s: its bundled() Provides, which its bill says" % name, sorted(provides),
             sorted({"bundled(%s) = %s" % (c["name"], c["version"]) for c in carried}))


def test_a_bill_made_elsewhere_names_its_compiler_by_path_and_its_packages_by_that_distribution(release, tmp_path):
    """A build machine that is not exactly Debian (a compiler that no package holds, and another
    distribution), from the link map of the build of this machine's .deb, where its tree lies beside
    the release: only what das embeds must belong to a package."""
    build = release.builds_beside().get("musl")
    link_map = build and os.path.join(build["directory"], "das-Release.map")
    if not (link_map and os.path.isfile(link_map)):
        pytest.skip("no link map of the musl build beside %s" % release.folder)
    tool = os.path.join(TOP, "release", "das-release")
    compiler, os_release = tmp_path / "g++", tmp_path / "os-release"
    shutil.copy(os.path.realpath("/usr/bin/g++"), compiler)
    os_release.write_text('ID=ubuntu\nVERSION_ID="24.04"\n')
    run([tool, "built-from", "--map", link_map, "--out", str(tmp_path / "built-from.json"), "--compiler", str(compiler),
         "--linker", "/usr/bin/ld", "--cmake", "/usr/bin/cmake", "--platform", "linux/amd64",
         "--os-release", str(os_release)])
    bill = tmp_path / "bill.cdx.json"
    run([tool, "bill", "--package", release.path(build["packages"]["deb"]), "--built-from",
         str(tmp_path / "built-from.json"), "--out", str(bill)])
    document = json_of(str(bill))
    said("%s: what the CycloneDX 1.5 schema finds wrong" % bill, bill_errors(document), [])
    said("%s: its compiler's version, path and package URL" % bill,
         [[tool_["version"], properties(tool_).get("das:path"), tool_.get("purl", "no purl")]
          for tool_ in document["metadata"]["tools"]["components"] if tool_.get("description") == "compiler: g++"],
         [[run(["g++", "-dumpfullversion"]).strip(), str(compiler), "no purl"]])
    purls = [component["purl"] for component in document["components"]]
    if not any(re.fullmatch(r"pkg:deb/ubuntu/musl@.*&distro=ubuntu-24\.04", purl) for purl in purls):
        raise Wrong("%s: its components' package URLs, %s, name no musl of ubuntu-24.04" % (bill, ", ".join(purls)))


def test_the_releasing_page_s_commands_read_the_fields_and_the_bill_of_a_package(release):
    """The page's section on what each das carries, run as printed in the folder of the release:
    the .deb's Built-Using and the RPM's Provides name musl, the bill names it by its Debian source
    package, and sha256sum checks the package against its bill's checksum."""
    page = os.path.join(release.project, pages.BILLS_READ[0])
    ran = pages.run(pages.section(pages.BILLS_READ, release.project), release.folder, dict(ENVIRONMENT))
    expected = [r"musl \(= .*\)", r"bundled\(musl\) = .*", r"musl .* pkg:deb/debian/musl@.*",
                r"das_%s_amd64\.deb: OK" % re.escape(release.version)]
    said("%s: the commands of its section %r" % (page, pages.BILLS_READ[1]), len(ran), len(expected))
    for one, line in zip(ran, expected):
        if one.status or not any(re.fullmatch(line, said_) for said_ in one.out.split("\n")):
            raise Wrong("%s: %r, which should end with status 0 and say a line %s" % (page, one, line))
