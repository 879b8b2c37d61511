"""What the packages say of das, from small fixtures: each bill's libraries and tools are those of
its builds' records, every one; the .deb's Depends and Built-Using, the RPM's bundled(), the
image's labels; the AUR's checksums; the provenance's programs and digests; and the musl source
fetched at the version pinned, the one installed here."""
import os
import re
import shutil
import subprocess

import pytest

from das_release import aur, cyclonedx, debsource, facts, provenance
from das_release.kinds import deb, image, rpm

RELEASE = dict(facts.read(), epoch=0, source="das-1.0.0.tar.gz")


def record(architecture, platform):
    """A built-from record of a static musl das for one machine, as the build writes it."""
    musl = {"name": "musl", "version": "1.2.3", "licence": "MIT", "cpe": "musl-libc:musl", "binary": "musl-dev",
            "binary_version": "1.2.3-1", "architecture": architecture, "source": "musl", "source_version": "1.2.3-1",
            "origin": "musl", "origin_version": "1.2.3-1", "archives": "libc.a"}
    tools = [dict(musl, role="C library", path="/usr/lib/musl/libc.a"),
             {"binary": "g++-12", "binary_version": "12.2.0-14", "architecture": "amd64", "source": "gcc-12",
              "source_version": "12.2.0-14", "role": "compiler", "path": "/usr/bin/g++"}]
    return {"platform": platform, "distribution_id": "debian", "distribution": "debian-12", "embedded": [musl],
            "toolchain": tools}


RECORDS = [record("amd64", "linux/amd64"), record("arm64", "linux/arm64")]


def test_a_bill_of_several_builds_names_each_one_s_libraries_and_tools(tmp_path):
    package = tmp_path / "das-1.0.0-oci-image.tar"
    package.write_bytes(b"image")
    bill = cyclonedx.bill(RELEASE, str(package), RECORDS, 0)
    assert [c["bom-ref"] for c in bill["components"]] == ["linux/amd64/musl", "linux/arm64/musl"]
    tools = [p["value"] for t in bill["metadata"]["tools"]["components"] for p in t["properties"]
             if p["name"] == "debian:package"]
    assert tools == ["musl-dev 1.2.3-1 amd64", "g++-12 12.2.0-14 amd64", "musl-dev 1.2.3-1 arm64"]
    assert bill["metadata"]["component"]["supplier"] == {"name": "The das developers",
                                                         "contact": [{"email": "das@example.org"}]}


def test_the_deb_s_relations():
    assert deb.relations(None, RECORDS[0]) == "Built-Using: musl (= 1.2.3-1)\n"
    assert deb.relations("2.34", {"embedded": []}) == "Depends: libc6 (>= 2.34)\n"


def test_the_rpm_says_what_it_bundles():
    assert rpm.bundled(RECORDS[0]) == ["bundled(musl) = 1.2.3"]


@pytest.mark.parametrize("odd", [" ", "'", '"', "%"])
def test_a_temporary_directory_that_rpmbuild_cannot_take_is_refused_naming_the_character(monkeypatch, odd):
    monkeypatch.setattr("tempfile.tempdir", "/tmp/a%sb" % odd)
    with pytest.raises(SystemExit, match="TMPDIR.* holds %s, which rpmbuild cannot take" % re.escape(repr(odd))):
        rpm.work_directory()


def test_the_image_s_labels_are_the_release_s_facts():
    assert image.labels(RELEASE) == {
        "org.opencontainers.image.title": "das", "org.opencontainers.image.description": RELEASE["summary"],
        "org.opencontainers.image.version": RELEASE["version"], "org.opencontainers.image.licenses": "ISC",
        "org.opencontainers.image.source": RELEASE["homepage"]}


def test_the_pkgbuild_s_checksums_are_the_tarball_s_and_the_signature_s(tmp_path):
    (tmp_path / "PKGBUILD").write_text(aur.pkgbuild(RELEASE, ["x86_64"], "ab" * 32, "F" * 40))
    said = subprocess.run(["bash", "-c", 'source ./PKGBUILD; printf "%s\\n" "${sha256sums[@]}" "${license[@]}"'],
                          cwd=tmp_path, stdout=subprocess.PIPE, check=True).stdout.decode()
    assert said.splitlines() == ["ab" * 32, "SKIP", "ISC"]


@pytest.mark.apt
@pytest.mark.skipif(not shutil.which("apt-cache"), reason="needs Debian's apt")
def test_the_provenance_names_each_program_s_package_with_its_digest():
    programs = [shutil.which(program) for program in ("tar", "gzip")]
    statement = provenance.statement(RELEASE, {"das-1.0.0.tar.gz": "cd" * 32}, "ef" * 20, 0, RECORDS[:1], programs)
    dependencies = statement["predicate"]["buildDefinition"]["resolvedDependencies"]
    assert dependencies[0] == {"name": "das-1.0.0.tar.gz", "uri": RELEASE["releases"] + "das-1.0.0.tar.gz",
                               "digest": {"sha256": "cd" * 32}}
    assert dependencies[1] == {"uri": "git+" + RELEASE["repository"], "digest": {"gitCommit": "ef" * 20}}
    named = {entry["name"]: entry for entry in dependencies[2:]}
    assert {"tar", "gzip", "g++-12", "musl-dev"} <= set(named)
    for program in ("tar", "gzip"):
        assert len(named[program]["digest"]["sha256"]) == 64


def test_the_source_of_a_c_library_is_fetched_at_the_version_pinned(tmp_path, monkeypatch):
    ran = []
    monkeypatch.setattr(debsource, "source_of", lambda binary: ("musl", "1.2.3-1"))
    monkeypatch.setattr(debsource, "said", lambda command: "Package: musl\nVersion: 1.2.3-1\n")
    monkeypatch.setattr(debsource, "run", lambda command, **options: ran.append(command))
    assert debsource.fetch("musl-dev") == "musl_1.2.3-1.dsc" and not ran
    assert debsource.fetch("musl-dev", str(tmp_path)) == "musl_1.2.3-1.dsc"
    assert ran[0][-1] == "musl=1.2.3-1"
    assert ran[1][-2:] == [os.path.join(str(tmp_path), "musl_1.2.3-1.dsc"), os.path.join(str(tmp_path), "source")]


APT_SAYS = "Package: musl-dev\nSource: musl (1.2.4-2)\nVersion: 1.2.4-2\n"


@pytest.mark.parametrize("dpkg_says, expected", [
    # Installed for two machines: the version dpkg has, which their builds link; apt is not asked.
    ("installed\tmusl\t1.2.3-1\ninstalled\tmusl\t1.2.3-1\n", ("musl", "1.2.3-1")),
    # Not installed, or only its configuration left: apt's candidate.
    ("", ("musl", "1.2.4-2")),
    ("config-files\tmusl\t1.2.3-1\n", ("musl", "1.2.4-2")),
])
def test_the_source_of_a_c_library_is_the_installed_one_s_or_else_apt_s(monkeypatch, dpkg_says, expected):
    asked = []
    monkeypatch.setattr(debsource, "said", lambda command: (asked.append(command[0]),
                                                           dpkg_says if command[0] == "dpkg-query" else APT_SAYS)[1])
    assert debsource.source_of("musl-dev") == expected
    assert ("apt-cache" in asked) == (expected[1] == "1.2.4-2")


def test_each_kind_s_program_is_named_once_for_the_build_and_the_provenance():
    from das_release import kinds, table
    assert kinds.programs() == {
        "tar": ("tar", "The source tarball"), "gzip": ("gzip", "The source tarball"),
        "dpkg-deb": ("dpkg", "The Debian packages"), "rpmbuild": ("rpm", "The RPMs"), "zip": ("zip", "The Windows zip"),
        "buildah": ("buildah", "The container image")}
    _, needed = table.debian_needs(table.Table(), "amd64", "x86_64")
    assert {package for package, _ in kinds.programs().values()} <= set(needed)
