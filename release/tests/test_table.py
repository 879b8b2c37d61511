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
