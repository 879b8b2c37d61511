"""A staged install: its links stay inside it; the environment every program runs in is the tool's."""
import os
import subprocess

import pytest

from das_release import programs, stage


@pytest.mark.parametrize("target, inside", [
    ("das", True), ("../bin/das", True), ("/usr/bin/das", True),
    ("/etc/hostname", False), ("../../../../etc/hostname", False), ("missing", False)])
def test_a_staged_link_must_lead_into_the_staged_install(tmp_path, target, inside):
    (tmp_path / "usr" / "bin").mkdir(parents=True)
    (tmp_path / "usr" / "bin" / "das").write_text("das")
    os.symlink(target, tmp_path / "usr" / "bin" / "link")
    if inside:
        stage.contained(str(tmp_path))
    else:
        with pytest.raises(SystemExit, match="link to %s, which is not in the staged install" % target):
            stage.contained(str(tmp_path))


def test_a_program_sees_only_what_the_tool_keeps(monkeypatch):
    for name, value in (("TAR_OPTIONS", "--exclude=*"), ("GZIP", "-1"), ("ZIPOPT", "-0"), ("DPKG_DEB_COMPRESSOR_TYPE",
                        "none"), ("GIT_DIR", "/x"), ("CMAKE_INSTALL_MODE", "SYMLINK"), ("LANG", "de_DE.UTF-8"),
                        ("HOME", "/root"), ("SOURCE_DATE_EPOCH", "1")):
        monkeypatch.setenv(name, value)
    seen = dict(line.split("=", 1) for line in programs.run(["env"], epoch=7).splitlines())
    assert set(seen) <= set(programs.KEPT) | {"LC_ALL", "TZ", "HOME", "SOURCE_DATE_EPOCH"}
    assert (seen["LC_ALL"], seen["TZ"], seen["SOURCE_DATE_EPOCH"]) == ("C", "UTC0", "7")
    assert seen["HOME"] != "/root" and os.listdir(seen["HOME"]) == []


def test_a_failed_program_is_a_sentence_naming_it():
    with pytest.raises(SystemExit, match="^false: status 1"):
        programs.run(["false"])
    with pytest.raises(SystemExit, match="no-such-program could not be run"):
        programs.run(["no-such-program"])
