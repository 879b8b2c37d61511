"""The source lines: for each archive suite apt takes packages from, one deb-src entry with its
keyring, which apt itself reads beside the machine's own without refusing the pair; a C library
built here is named by the .dsc it was built from."""
import hashlib
import subprocess

import re

import pytest

from das_release import builtfrom, debsource

KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"


def apt_targets(etc):
    """(kind, site, suite) of each index target apt reads from the sources under etc; apt's errors fail."""
    done = subprocess.run(
        ["apt-get", "indextargets", "--no-release-info", "-o", "Dir::Etc::SourceList=%s/sources.list" % etc,
         "-o", "Dir::Etc::SourceParts=%s/sources.list.d" % etc, "--format", "$(CREATED_BY) $(SITE) $(RELEASE)"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    assert done.returncode == 0 and "E:" not in done.stderr, done.stderr
    return {tuple(line.split()) for line in done.stdout.splitlines()}


@pytest.mark.apt
def test_each_suite_gets_one_source_line_with_its_keyring(tmp_path):
    etc = tmp_path
    (etc / "sources.list.d").mkdir()
    # One-line entries with no keyring, and one with; a deb822 stanza with one; a suite whose source
    # line is there already; a disabled stanza.
    (etc / "sources.list").write_text("deb http://deb.debian.org/debian bookworm main  # the installer's\n"
                                      "deb [arch=amd64 signed-by=%s] http://deb.debian.org/debian-security "
                                      "bookworm-security main\n" % KEYRING)
    (etc / "sources.list.d" / "debian.sources").write_text(
        "Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-updates\nComponents: main\n"
        "Signed-By: %s\n\nTypes: deb\nURIs: http://example.org/off\nSuites: x\nComponents: main\nEnabled: no\n"
        % KEYRING)
    (etc / "sources.list.d" / "backports.list").write_text(
        "deb http://deb.debian.org/debian bookworm-backports main\n"
        "deb-src http://deb.debian.org/debian bookworm-backports main\n")
    made = debsource.sources(str(etc))
    (etc / "sources.list.d" / "das-sources.sources").write_text(made)

    targets = apt_targets(etc)
    for suite in ("bookworm", "bookworm-updates", "bookworm-backports"):
        assert ("Sources", "http://deb.debian.org/debian", suite) in targets
    assert ("Sources", "http://deb.debian.org/debian-security", "bookworm-security") in targets
    assert not any(site == "http://example.org/off" for _, site, _ in targets)
    stanzas = debsource.stanzas(made)
    assert [stanza["Suites"] for stanza in stanzas] == ["bookworm", "bookworm-security", "bookworm-updates"]
    assert [stanza.get("Signed-By") for stanza in stanzas] == [None, KEYRING, KEYRING]
    # Made again beside its own file, the same file.
    assert debsource.sources(str(etc)) == made


def test_a_library_built_here_is_named_by_its_dsc(tmp_path):
    dsc = tmp_path / "musl_1.2.3-1.dsc"
    dsc.write_text("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nFormat: 3.0 (quilt)\nSource: musl\n"
                   "Binary: musl, musl-dev\nVersion: 1.2.3-1\n\n-----BEGIN PGP SIGNATURE-----\n\nx\n")
    fields = builtfrom.built_here(str(tmp_path / "prefix"), str(tmp_path))
    assert (fields["source"], fields["source_version"], fields["architecture"]) == ("musl", "1.2.3-1", "source")
    assert fields["sha256"] == hashlib.sha256(dsc.read_bytes()).hexdigest()
    (tmp_path / "other_1.dsc").write_text("Source: other\nVersion: 1\n")
    with pytest.raises(SystemExit, match="no single .dsc"):
        builtfrom.built_here(str(tmp_path / "prefix"), str(tmp_path))


@pytest.mark.parametrize("entry", [
    "deb [trusted=yes] http://example.org/debian bookworm main\n",
    "deb-src [trusted=yes] http://example.org/debian bookworm main\n",
    "deb [allow-insecure=yes] http://example.org/debian bookworm main\n",
    "deb [arch=amd64 allow-weak=yes] http://example.org/debian bookworm main\n",
    "deb [allow-downgrade-to-insecure=yes] http://example.org/debian bookworm main\n",
    "Types: deb\nURIs: http://example.org/debian\nSuites: bookworm\nComponents: main\nTrusted: yes\n",
    "Types: deb-src\nURIs: http://example.org/debian\nSuites: bookworm\nComponents: main\nTrusted: yes\n",
    "Types: deb\nURIs: http://example.org/debian\nSuites: bookworm\nComponents: main\nAllow-Insecure: yes\n",
])
def test_an_entry_whose_signature_apt_does_not_check_is_refused(tmp_path, entry, monkeypatch):
    (tmp_path / "sources.list.d").mkdir()
    name = "sources.list.d/x.sources" if entry.startswith("Types") else "sources.list"
    (tmp_path / name).write_text(entry)
    said = "%s: the %s entry for http://example.org/debian says " % (tmp_path / name, entry.split()[1 if entry.startswith("Types") else 0])
    with pytest.raises(SystemExit, match=re.escape(said) + ".*turns off apt's check of the archive's signature"):
        debsource.sources(str(tmp_path))
    # Nor is a source fetched while it is there: apt is never asked.
    monkeypatch.setattr(debsource, "said", lambda command: pytest.fail("asked %s" % command))
    with pytest.raises(SystemExit, match="turns off apt's check"):
        debsource.fetch("musl-dev", etc=str(tmp_path))
