"""The packages' directory is replaced whole, and only where it holds nothing but a release's files."""
import os
import signal

import pytest

from das_release import cli, package

RECORD = {"files": ["das_1_amd64.deb", "das_1_amd64.deb.cdx.json", "das-1.tar.gz", "das-1.provenance.json"]}


@pytest.mark.parametrize("names", [
    None, [], ["das_1_amd64.deb", "SHA256SUMS"],
    ["das-1.tar.gz", "das-1.tar.gz.asc", "SHA256SUMS.asc", "SHA256SUMS.minisig", "das-release-key.asc", "das-release.pub"]])
def test_a_release_s_own_directory_may_be_replaced(tmp_path, names):
    packages = tmp_path / "packages"
    if names is not None:
        packages.mkdir()
        for name in names:
            (packages / name).write_text(name)
    package.ours(RECORD, str(packages))


@pytest.mark.parametrize("name", ["notes.txt", "das_1_amd64.deb.old", "notes.txt.asc"])
def test_a_directory_with_files_of_someone_else_s_is_not(tmp_path, name):
    (tmp_path / name).write_text("mine")
    with pytest.raises(SystemExit, match="holds files that no release writes \\(%s\\)" % name.replace(".", "\\.")):
        package.ours(RECORD, str(tmp_path))


def made(tmp_path, monkeypatch, fails=None, stopped_by=None):
    """A release of two builds, each a tarball, made over a previous one by package.make, with the
    packaging programs stood in for; the build named by fails fails in its step. Gives the packages'
    directory."""
    import json
    from das_release import source, provenance, kinds
    (tmp_path / "src" / "cmake").mkdir(parents=True, exist_ok=True)
    (tmp_path / "src" / "cmake" / "builds.json").write_text(json.dumps({
        "fields": {"name": "", "packages": ""},
        "builds": [{"name": "one", "packages": ["tarball"]}, {"name": "two", "packages": ["tarball"]}]}))
    files = ["das-1-one.tar.gz", "das-1-one.tar.gz.cdx.json", "das-1-two.tar.gz", "das-1-two.tar.gz.cdx.json",
             "das-1.tar.gz", "das-1.provenance.json"]
    record = {"packages": "packages", "source_tree": "src", "files": files, "source": "das-1.tar.gz",
              "provenance": "das-1.provenance.json", "epoch": 0, "version": "1", "description": "d",
              "description_static": "s", "repository": "https://example.org/das.git",
              "builds": {name: {"directory": name, "packages": {"tarball": "das-1-%s.tar.gz" % name}}
                         for name in ("one", "two")}}
    (tmp_path / "release.json").write_text(json.dumps(record))
    for name in ("one", "two"):
        (tmp_path / name).mkdir(exist_ok=True)
        (tmp_path / name / "das-build.json").write_text('{"static": true, "readelf": "readelf"}')
        (tmp_path / name / "built-from-Release.json").write_text("{}")

    def write(path, text="made"):
        with open(path, "w") as file:
            file.write(text)

    class Tarball:
        @staticmethod
        def make(build, out):
            if build.name == fails:
                raise SystemExit("tar: status 2\nno space left")
            if build.name == "two" and stopped_by:
                os.kill(os.getpid(), stopped_by)
            write(out)
    monkeypatch.setattr(package, "kind", lambda name: Tarball)
    monkeypatch.setattr(package.cyclonedx, "write", lambda record, out, records, epoch: write(out + ".cdx.json"))
    monkeypatch.setattr(source, "make", lambda tree, out, version, epoch, repository: (write(out), (None, "none"))[1])
    monkeypatch.setattr(provenance, "write", lambda out, *rest: write(out))
    monkeypatch.setattr(kinds, "programs", lambda: {})
    packages = tmp_path / "packages"
    if not packages.exists():
        packages.mkdir()
        write(packages / "das-1-one.tar.gz", "the release before")
        write(packages / "SHA256SUMS", "the release before")
    package.make(str(tmp_path / "release.json"), "Release", "cmake")
    return packages


def test_a_release_is_made_whole_and_replaces_the_one_before(tmp_path, monkeypatch):
    packages = made(tmp_path, monkeypatch)
    assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith(".packages")) == []
    assert (packages / "das-1-one.tar.gz").read_text() == "made"
    assert [line[66:] for line in (packages / "SHA256SUMS").read_text().splitlines()] == sorted(
        ["das-1-one.tar.gz", "das-1-one.tar.gz.cdx.json", "das-1-two.tar.gz", "das-1-two.tar.gz.cdx.json",
         "das-1.tar.gz", "das-1.provenance.json"])


def test_a_step_that_fails_is_named_and_leaves_the_release_before_as_it_was(tmp_path, monkeypatch):
    with pytest.raises(SystemExit) as stopped:
        made(tmp_path, monkeypatch, fails="two")
    said = str(stopped.value.code)
    assert said.startswith("tar: status 2\nno space left\n")
    assert "the step two: das-1-two.tar.gz failed, for the reason above; %s is as it was." % (tmp_path / "packages") in said
    packages = tmp_path / "packages"
    assert {p.name: p.read_text() for p in packages.iterdir()} == {
        "das-1-one.tar.gz": "the release before", "SHA256SUMS": "the release before"}
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith(".packages")] == []


@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGHUP])
def test_a_package_build_stopped_by_a_signal_leaves_the_release_before_and_nothing_aside(tmp_path, monkeypatch, request,
                                                                                       number):
    previous = {n: signal.getsignal(n) for n in (signal.SIGTERM, signal.SIGHUP)}
    request.addfinalizer(lambda: [signal.signal(n, handler) for n, handler in previous.items()])
    cli.stop_on_signals()
    with pytest.raises(KeyboardInterrupt):
        made(tmp_path, monkeypatch, stopped_by=number)
    assert {p.name: p.read_text() for p in (tmp_path / "packages").iterdir()} == {
        "das-1-one.tar.gz": "the release before", "SHA256SUMS": "the release before"}
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith(".packages")] == []


@pytest.mark.parametrize("same", [True, False])
def test_the_signatures_stay_where_sha256sums_is_the_same_and_are_dropped_saying_so_where_not(tmp_path, monkeypatch,
                                                                                              capsys, same):
    packages = made(tmp_path, monkeypatch)
    signed = ["SHA256SUMS.asc", "SHA256SUMS.minisig", "das-1.tar.gz.asc", "das-release-key.asc", "das-release.pub"]
    for name in signed:
        (packages / name).write_text("signed")
    if not same:
        with open(packages / "SHA256SUMS", "a") as file:
            file.write("0" * 64 + "  gone\n")
    capsys.readouterr()
    made(tmp_path, monkeypatch)
    said = capsys.readouterr().out
    there = sorted(name for name in signed if (packages / name).exists())
    if same:
        assert there == sorted(signed) and "its signatures and keys kept" in said
    else:
        assert there == [] and "the signatures of the release before (%s) are dropped" % ", ".join(sorted(signed)) in said
