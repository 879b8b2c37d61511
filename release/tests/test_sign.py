"""Signing, interrupted at a prompt or failing at a step, leaves the packages as they were and
nothing beside them."""
import json
import os
import re
import shutil
import signal
import subprocess

import pytest

import signed as signing
from das_release import cli, sign
from das_release.table import TOP
from made import secret_in

GPG = """#!/bin/sh
case "$*" in
  *--list-secret-keys*) printf 'sec:u:255:22:K:1:::u:::scESC:\\nfpr:::::::::%s:\\n' F00D ;;
  *--detach-sign*) while [ "$1" != --output ]; do shift; done; echo signature >"$2" ;;
esac
"""
# minisign at its prompt, where the releaser presses Ctrl-C (or, failing, says no).
MINISIGN = {"interrupted": "#!/bin/sh\nkill -INT $PPID\nsleep 5\n", "failing": "#!/bin/sh\nexit 2\n",
            "terminated": "#!/bin/sh\nkill -TERM $PPID\nsleep 5\n", "hung up": "#!/bin/sh\nkill -HUP $PPID\nsleep 5\n"}


@pytest.mark.parametrize("listed, said", [
    ("", "das@example.org: your keyring holds no secret key of that name that can sign"),
    ("sec:r:255:22:K:1:::u:::scESC:\nfpr:::::::::DEAD:\n", "holds no secret key of that name that can sign"),
    ("sec:u:255:22:K:1:::u:::scESC:\nfpr:::::::::F00D:\nsec:u:255:22:K:1:::u:::scESC:\nfpr:::::::::BEEF:\n",
     r"holds 2 secret keys of that name that can sign \(F00D, BEEF\): name the one to sign with by its fingerprint")])
def test_the_signing_key_is_the_one_secret_key_of_that_name_that_can_sign(tmp_path, monkeypatch, listed, said):
    (tmp_path / "gpg").write_text("#!/bin/sh\nprintf '%s'\n" % listed.replace("\n", "\\n"))
    (tmp_path / "gpg").chmod(0o755)
    monkeypatch.setenv("PATH", "%s:%s" % (tmp_path, os.environ["PATH"]))
    with pytest.raises(SystemExit, match=said):
        sign.signing_key("das@example.org")


@pytest.mark.parametrize("how, said", [("interrupted", "Nothing is signed: interrupted"),
                                       ("terminated", "Nothing is signed: interrupted"),
                                       ("hung up", "Nothing is signed: interrupted"),
                                       ("failing", "Nothing is signed: signing SHA256SUMS with the minisign key")])
def test_signing_that_stops_leaves_nothing(tmp_path, monkeypatch, request, how, said):
    tools = tmp_path / "tools"
    tools.mkdir()
    for name, text in (("gpg", GPG), ("minisign", MINISIGN[how])):
        (tools / name).write_text(text)
        (tools / name).chmod(0o755)
    monkeypatch.setenv("PATH", "%s:%s" % (tools, os.environ["PATH"]))
    # Ctrl-C at a terminal interrupts the tool, even where these tests run with SIGINT ignored (a
    # job in the background of a shell without job control).
    previous = {number: signal.getsignal(number) for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    request.addfinalizer(lambda: [signal.signal(number, handler) for number, handler in previous.items()])
    signal.signal(signal.SIGINT, signal.default_int_handler)
    cli.stop_on_signals()
    packages = tmp_path / "build" / "packages"
    packages.mkdir(parents=True)
    for name in ("das-1.tar.gz", "das-1.provenance.json"):
        (packages / name).write_text(name)
    sums = subprocess.run(["sha256sum", "das-1.tar.gz", "das-1.provenance.json"], cwd=packages,
                          stdout=subprocess.PIPE, check=True).stdout
    (packages / "SHA256SUMS").write_bytes(sums)
    (tmp_path / "build" / "release.json").write_text(json.dumps({
        "packages": "packages", "source_tree": "..", "builds": {}, "source": "das-1.tar.gz",
        "provenance": "das-1.provenance.json", "version": "1", "epoch": 0}))
    (tmp_path / "minisign.key").write_text("key")
    before = sorted(os.listdir(packages))
    with pytest.raises(SystemExit, match=said):
        sign.sign(str(tmp_path / "build" / "release.json"), "das@example.org", str(tmp_path / "minisign.key"))
    assert sorted(os.listdir(packages)) == before
    assert sorted(os.listdir(tmp_path / "build")) == ["packages", "release.json"]


def listing(source):
    """What lies in the release's build folder and its packages' folder: name, size and time each."""
    folders = [os.path.join(source, "build", "package"), os.path.join(source, "build", "package", "packages")]
    return [(name, os.lstat(os.path.join(folder, name)).st_size, os.lstat(os.path.join(folder, name)).st_mtime_ns)
            for folder in folders for name in sorted(os.listdir(folder))]


def unsigned(signed, tmp_path):
    source = str(tmp_path / "source")
    signed.write(source)
    return source, listing(source)


def test_signing_with_two_secret_keys_of_the_address_names_both_and_writes_nothing(signed, tmp_path):
    source, before = unsigned(signed, tmp_path)
    keyring = str(tmp_path / "two-keys")
    shutil.copytree(os.path.join(signed.releaser, ".gnupg"), os.path.join(keyring, ".gnupg"),
                    ignore=shutil.ignore_patterns("S.*"))
    other = signing.new_key(keyring, "The das developers <das@example.org>")
    signing.stop_agent(keyring)
    status, said = signed.sign(source, check=False, GNUPGHOME=os.path.join(keyring, ".gnupg"))
    assert status and re.search(r"holds 2 secret keys of that name that can sign \((%s, %s|%s, %s)\)" % (
        signed.fingerprint, other, other, signed.fingerprint), " ".join(said.split())), said
    assert listing(source) == before


@pytest.mark.parametrize("fault, words", [
    ("a wrong password", ["-- Signing SHA256SUMS with the minisign key {key} (minisign asks for its password, if it "
                          "has one)", "Wrong password for that key", "Nothing is signed: signing SHA256SUMS with the "
                          "minisign key {key} failed; minisign ended with status 2, for the reason it gave above."]),
    ("a package changed", ["Nothing is signed: SHA256SUMS does not match the files beside it",
                           "das_{version}_amd64.deb: FAILED"])])
def test_signing_that_fails_says_why_in_words_and_writes_nothing(signed, tmp_path, fault, words):
    """The password of the page's minisign key is "right"; a package changed after SHA256SUMS was
    written is found before anything is signed."""
    source, before = unsigned(signed, tmp_path)
    if fault == "a package changed":
        with open(os.path.join(signed.packages(source), "das_%s_amd64.deb" % signed.version), "a") as package:
            package.write("x")
        before = listing(source)
    status, said = signed.sign(source, minisign_key=signed.protected, input="wrong\n", check=False)
    said = " ".join(said.split())
    assert status, said
    for sentence in words:
        assert sentence.format(key=signed.protected, version=signed.version) in said, said
    assert "'-S'" not in said, "a command said as a list: " + said
    assert listing(source) == before


def test_no_file_of_the_source_holds_a_secret_key():
    if not os.path.exists(os.path.join(TOP, ".git")):
        pytest.skip("not a checkout: the tree of a source tarball, whose members the release's checks read")
    tracked = subprocess.run(["git", "ls-files", "-z"], cwd=TOP, stdout=subprocess.PIPE, check=True).stdout
    for name in filter(None, tracked.decode().split("\0")):
        path = os.path.join(TOP, name)
        if os.path.isfile(path) and not os.path.islink(path):
            assert not secret_in(path), "%s: holds a secret key" % name
