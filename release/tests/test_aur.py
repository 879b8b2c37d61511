"""The AUR's step: the folder it writes in, and the PKGBUILD's source as makepkg splits it."""
import os
import subprocess
import time

import pytest

from das_release import aur, facts


@pytest.mark.parametrize("made", [
    [],                                   # none yet
    ["."],                                # empty
    [".git/config", "README.md"],         # the AUR repository's clone, with a file of the maintainer's
    ["PKGBUILD", ".SRCINFO", "keys/pgp/A.asc"],  # what the step wrote before
])
def test_a_folder_the_step_may_write_in(tmp_path, made):
    folder = tmp_path / "aur"
    for name in made:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        if name != ".":
            (folder / name).write_text("x")
    aur._ours(str(folder))


def test_a_folder_of_someone_else_s_is_refused_untouched(tmp_path):
    folder = tmp_path / "aur"
    folder.mkdir()
    (folder / "PKGBUILD").write_text("mine")
    (folder / "notes.txt").write_text("mine")
    with pytest.raises(SystemExit, match="neither a git clone nor a directory this step wrote: it holds notes.txt"):
        aur._ours(str(folder))
    assert sorted(os.listdir(folder)) == ["PKGBUILD", "notes.txt"]


RECORD = dict(facts.read(), homepage="https://example.org/a::b", releases="https://example.org/a::b/releases/")


def test_the_source_s_address_stays_whole_where_it_holds_two_colons(tmp_path):
    """makepkg takes what comes before the first :: as the file's name, the rest as its address."""
    (tmp_path / "PKGBUILD").write_text(aur.pkgbuild(RECORD, ["x86_64"], "0" * 64, "F" * 40))
    said = subprocess.run(["bash", "-c", 'source ./PKGBUILD; for s in "${source[@]}"; do printf "%s\\n" "${s%%::*}" '
                           '"${s#*::}"; done'], cwd=tmp_path, stdout=subprocess.PIPE, check=True).stdout.decode()
    assert said.splitlines() == ["das-1.0.0.tar.gz", "https://example.org/a::b/releases/das-1.0.0.tar.gz",
                                 "das-1.0.0.tar.gz.asc", "https://example.org/a::b/releases/das-1.0.0.tar.gz.asc"]


@pytest.fixture
def signed(tmp_path):
    """A release's packages: the tarball, SHA256SUMS, the tarball's signature and the release key."""
    home = tmp_path / "gnupg"
    home.mkdir(mode=0o700)
    env = dict(os.environ, GNUPGHOME=str(home))

    def gpg(*arguments):
        return subprocess.run(["gpg", "--batch", "--quiet", "--passphrase", "", "--pinentry-mode", "loopback"]
                              + list(arguments), env=env, check=True, stdout=subprocess.PIPE).stdout
    for user in ("The das developers <das@example.org>", "Someone else <das@example.org>"):
        gpg("--quick-gen-key", user, "ed25519", "sign", "never")
    packages = tmp_path / "packages"
    packages.mkdir()
    (packages / "das-1.tar.gz").write_bytes(b"the source")
    (packages / "das-release-key.asc").write_bytes(gpg("--armor", "--export", "The das developers"))
    (packages / "SHA256SUMS").write_bytes(subprocess.run(["sha256sum", "das-1.tar.gz"], cwd=packages,
                                                         stdout=subprocess.PIPE, check=True).stdout)

    def sign_as(user):
        gpg("--yes", "--local-user", user, "--armor", "--detach-sign", "--output", str(packages / "das-1.tar.gz.asc"),
            str(packages / "das-1.tar.gz"))
    yield packages, sign_as, gpg
    subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=env)


def check(packages, tmp_path):
    home = tmp_path / "check"
    home.mkdir(mode=0o700)
    return aur._signed(str(packages), {"source": "das-1.tar.gz"}, str(home))


def test_the_release_key_s_signature_is_taken(signed, tmp_path):
    packages, sign_as, _ = signed
    sign_as("The das developers")
    assert len(check(packages, tmp_path)) == 40


def test_another_key_s_signature_is_refused(signed, tmp_path):
    packages, sign_as, _ = signed
    sign_as("Someone else")
    with pytest.raises(SystemExit, match="not a good signature of .* by the release key"):
        check(packages, tmp_path)


def test_a_tarball_changed_since_it_was_listed_is_refused(signed, tmp_path):
    packages, sign_as, _ = signed
    sign_as("The das developers")
    (packages / "das-1.tar.gz").write_bytes(b"another source")
    with pytest.raises(SystemExit, match="SHA256SUMS does not match the files beside it"):
        check(packages, tmp_path)


@pytest.mark.parametrize("how", ["revoked", "expired"])
def test_a_release_key_revoked_or_expired_is_refused(signed, tmp_path, how):
    packages, sign_as, gpg = signed
    user = "The das developers <das@example.org>"
    if how == "revoked":
        sign_as("The das developers")
        fingerprint = gpg("--with-colons", "--list-keys", user).decode().split("fpr:::::::::")[1][:40]
        revocation = (tmp_path / "gnupg" / "openpgp-revocs.d" / (fingerprint + ".rev")).read_text()
        (tmp_path / "revocation").write_text(revocation.replace(":-----BEGIN", "-----BEGIN"))
        gpg("--import", str(tmp_path / "revocation"))
    else:
        user = "Expiring <das@example.org>"
        gpg("--quick-gen-key", user, "ed25519", "sign", "seconds=1")
        sign_as("Expiring")
        time.sleep(2)
    (packages / "das-release-key.asc").write_bytes(gpg("--armor", "--export", user))
    with pytest.raises(SystemExit, match="the release key [0-9A-F]{40} is %s, so the AUR's files are not written" % how):
        check(packages, tmp_path)
