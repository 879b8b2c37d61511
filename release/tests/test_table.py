"""The table of builds, read by field name: a row that lacks a field, names one the table does not
have, or a kind of package there is no module for, is refused, naming it."""
import json

import pytest

from das_release import table


def write(tmp_path, builds):
    real = table.Table()
    path = tmp_path / "builds.json"
    path.write_text(json.dumps({"fields": dict.fromkeys(real.fields, ""), "builds": builds}))
    return str(path)


def row(**changes):
    return dict(table.Table()["musl"], **changes)


def test_the_project_table_reads():
    builds = table.Table()
    assert builds["windows"]["libc"] == "ucrt"
    assert all(build["packages"] for build in builds.packaged())


@pytest.mark.parametrize("bad, said", [
    (lambda r: r.pop("rpm"), "no field rpm"),
    (lambda r: r.update(colour="blue"), "no such field: colour"),
    (lambda r: r.update(packages=["snap"]), "no such kind of package: snap"),
])
def test_a_faulty_row_is_refused_naming_its_fault(tmp_path, bad, said):
    faulty = row()
    bad(faulty)
    with pytest.raises(SystemExit, match=said):
        table.Table(write(tmp_path, [faulty]))


def test_presets_of_every_build():
    presets = json.loads(table.presets(table.Table()))
    names = [build["name"] for build in table.Table().builds]
    for kind in ("configurePresets", "buildPresets", "testPresets", "workflowPresets"):
        assert [preset["name"] for preset in presets[kind]] == names


def test_debian_needs_g_plus_plus_for_this_machine_and_each_architecture_once(tmp_path):
    builds = table.Table(write(tmp_path, [row(), row(name="other", packages=["tarball"])]))
    architectures, packages = table.debian_needs(builds, "arm64", machine="x86_64")
    assert architectures == ["amd64"]
    assert "g++" in packages and "g++-x86-64-linux-gnu" not in packages and "musl-dev:amd64" in packages
    _, packages = table.debian_needs(builds, "arm64", machine="aarch64")
    assert "g++-x86-64-linux-gnu" in packages


def test_cmake_reads_the_table_as_the_tool_wrote_it_and_stops_once_it_changed(tmp_path):
    import hashlib
    import subprocess
    odd = "a ]] ]=] ${HOME} \\ \"b\" é"
    path = write(tmp_path, [row(readelf=odd, musl=None, runner_packages=["x", "y z"])])
    digest = hashlib.sha256(open(path, "rb").read()).hexdigest()
    (tmp_path / "builds.cmake").write_text(table.cmake_file(table.Table(path), digest))
    (tmp_path / "dump.cmake").write_text(
        'include(%s/builds.cmake)\nforeach(f READELF MUSL RUNNER_PACKAGES)\n'
        '  message(NOTICE "${DAS_BUILD_musl_${f}}")\nendforeach()\nmessage(NOTICE "${DAS_BUILDS}")\n' % tmp_path)
    read = subprocess.run(["cmake", "-P", str(tmp_path / "dump.cmake")], capture_output=True, text=True)
    assert read.stderr.splitlines() == [odd, "", "x;y z", "musl"]
    with open(path, "a") as file:
        file.write("\n")
    read = subprocess.run(["cmake", "-P", str(tmp_path / "dump.cmake")], capture_output=True, text=True)
    assert read.returncode != 0 and "made from another cmake/builds.json than this one" in read.stderr
