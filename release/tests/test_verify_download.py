"""The releasing page's checks of a download, run as printed, command by command in the page's
order, on a small release signed as the page shows: with the fingerprint and the minisign key that
the project publishes, each route takes the release, says so and only then has sha256sum check it;
given any other key, or a download signed again by an attacker, it refuses, says why, and checks
nothing. Each runs twice in one folder, as a user who checks the next release there does."""
import glob
import os
import re
import shutil
import time

import pytest

import signed as signing
from made import run, said

EVERY = ["minisign", "sqv", "gpgv"]


def keys(signed, fingerprint, minisign_key):
    """The keys a user sets, each given as the published one changed by a function of it."""
    return fingerprint(signed.fingerprint), minisign_key(signed.minisign_public)


def grouped(fingerprint):
    """A fingerprint in the groups of four that gpg prints."""
    return " ".join(re.findall("....", fingerprint))


@pytest.mark.parametrize("fingerprint, minisign_key, took, why", [
    (str, str, EVERY, None),
    (grouped, str, EVERY, None),
    (lambda key: grouped(key).lower(), str, EVERY, None),
    (lambda key: key[::-1], str, ["minisign"], lambda key: key[::-1]),
    (lambda key: "", str, ["minisign"], lambda key: "(DAS_FINGERPRINT is empty)"),
    (lambda key: key[:39], str, ["minisign"], lambda key: key[:39]),
    (lambda key: key + "0", str, ["minisign"], lambda key: key + "0"),
    (str, lambda key: "", ["sqv", "gpgv"], None),
    (str, lambda key: key[:-2] + "AA", ["sqv", "gpgv"], None),
], ids=["published", "gpg's groups", "lower case", "another", "empty", "39 digits", "41 digits",
        "no minisign key", "another minisign key"])
def test_each_route_takes_the_release_by_the_keys_published_alone(signed, tmp_path, fingerprint, minisign_key,
                                                                 took, why):
    downloads = signed.downloads(str(tmp_path))
    for _ in range(2):
        routes = signing.routes(downloads, *keys(signed, fingerprint, minisign_key))
        said("the routes that took the release", signing.taken(routes, signed.fingerprint), took)
        if why:
            for verifier in ("sqv", "gpgv"):
                said("%s's verdict" % verifier, signing.verdict(routes, verifier),
                     "SHA256SUMS: NOT signed by the das release key %s: signed only by %s"
                     % (why(signed.fingerprint), signed.fingerprint))


def test_the_source_tarball_and_the_provenance_are_checked_by_their_own_signatures(signed, tmp_path):
    routes = signing.routes(signed.downloads(str(tmp_path)), signed.fingerprint, signed.minisign_public)
    tarball, provenance = routes[-2:]
    said("the tarball's route", (tarball.status, tarball.out),
         (0, "das-%s.tar.gz: signed by the das release key %s\n" % (signed.version, signed.fingerprint)))
    said("the provenance's route: its status", provenance.status, 0)


def attacked(signed, path, user_id):
    """The download with a package changed, SHA256SUMS written again for it and signed with the keys
    of an attacker whose OpenPGP key has the user ID given; their key is added to
    das-release-key.asc and theirs replaces das-release.pub. The folder, and the attacker's key's
    fingerprint."""
    downloads = signed.downloads(path)
    attacker = signing.home(os.path.join(path, "attacker"))
    fingerprint = signing.new_key(attacker, user_id)
    env = signing.environment(attacker)
    run(["minisign", "-G", "-W", "-p", os.path.join(attacker, "minisign.pub"), "-s",
         os.path.join(attacker, "minisign.key")])
    deb = "das_%s_amd64.deb" % signed.version
    with open(os.path.join(downloads, deb), "a") as package:
        package.write("x")
    sums = os.path.join(downloads, "SHA256SUMS")
    with open(sums) as file:
        others = [line for line in file if not line.endswith("  %s\n" % deb)]
    with open(sums, "w") as file:
        file.writelines(others + [run(["sha256sum", deb], cwd=downloads)])
    with open(os.path.join(downloads, "das-release-key.asc"), "a") as key:
        key.write(run(["gpg", "--armor", "--export"], env=env))
    run(["gpg", "--batch", "--yes", "--armor", "--detach-sign", "SHA256SUMS"], env=env, cwd=downloads)
    run(["minisign", "-S", "-s", os.path.join(attacker, "minisign.key"), "-m", "SHA256SUMS", "-x",
         "SHA256SUMS.minisig"], cwd=downloads)
    shutil.copy(os.path.join(attacker, "minisign.pub"), os.path.join(downloads, "das-release.pub"))
    signing.stop_agent(attacker)
    return downloads, fingerprint


@pytest.mark.parametrize("user_id", ["the project's", "VALIDSIG and the fingerprint", "the fingerprint"])
def test_a_download_signed_again_by_an_attacker_is_refused_by_every_route(signed, tmp_path, user_id):
    user_id = {"the project's": "The das developers <das@example.org>",
               "VALIDSIG and the fingerprint": "das (VALIDSIG %s) <das@example.org>" % signed.fingerprint,
               "the fingerprint": signed.fingerprint}[user_id]
    downloads, attacker = attacked(signed, str(tmp_path), user_id)
    for _ in range(2):
        routes = signing.routes(downloads, grouped(signed.fingerprint), signed.minisign_public)
        said("the routes that took the attacked download", signing.taken(routes, signed.fingerprint), [])
        for verifier in ("sqv", "gpgv"):
            said("%s's verdict" % verifier, signing.verdict(routes, verifier),
                 "SHA256SUMS: NOT signed by the das release key %s: signed only by %s"
                 % (signed.fingerprint, attacker))
    # Whereas the keys that lie beside the files take it.
    run(["gpgv", "--quiet", "--keyring", "./das-release-key.gpg", "SHA256SUMS.asc", "SHA256SUMS"], cwd=downloads)
    run(["minisign", "-V", "-q", "-p", "das-release.pub", "-m", "SHA256SUMS"], cwd=downloads)


def revoked(signed, path, how):
    """The download, its key file holding the release key's revocation: the certificate gpg kept when
    it made the key, or one that says the key was superseded."""
    downloads = signed.downloads(path)
    revoking = os.path.join(path, "revoking")
    shutil.copytree(os.path.join(signed.releaser, ".gnupg"), revoking, ignore=shutil.ignore_patterns("S.*"))
    env = {"GNUPGHOME": revoking}
    if how == "kept":
        with open(os.path.join(revoking, "openpgp-revocs.d", signed.fingerprint + ".rev")) as kept:
            certificate = kept.read().replace(":-----BEGIN", "-----BEGIN")
    else:
        run(["gpg", "--no-batch", "--yes", "--no-tty", "--command-fd", "0", "--output", "superseded.rev",
             "--gen-revoke", signed.fingerprint], input="y\n2\nsuperseded by a new key\n\ny\n", env=env, cwd=path)
        with open(os.path.join(path, "superseded.rev")) as made:
            certificate = made.read()
    run(["gpg", "--batch", "--quiet", "--import"], input=certificate, env=env)
    with open(os.path.join(downloads, "das-release-key.asc"), "w") as key:
        key.write(run(["gpg", "--armor", "--export", signed.fingerprint], env=env))
    run(["gpgconf", "--kill", "gpg-agent"], env=env, check=False)
    return downloads


@pytest.mark.parametrize("how, took", [("kept", ["minisign"]), ("superseded", ["minisign", "sqv"])])
def test_a_revoked_key_s_signatures_are_refused_by_gpgv_s_route_and_by_sqv_s_unless_superseded(signed, tmp_path,
                                                                                                how, took):
    routes = signing.routes(revoked(signed, str(tmp_path), how), signed.fingerprint, signed.minisign_public)
    said("the routes that took the release of a revoked key", signing.taken(routes, signed.fingerprint), took)
    said("gpgv's verdict", signing.verdict(routes, "gpgv"),
         "SHA256SUMS: NOT signed by the das release key %s: a key that signed it is revoked" % signed.fingerprint)


def test_a_key_expired_since_it_signed_is_taken_by_every_route(signed, tmp_path):
    downloads = signed.downloads(str(tmp_path))
    shown = run(["gpg", "--show-keys", "--with-colons", "das-release-key.asc"], cwd=downloads,
                env=signing.environment(os.path.join(str(tmp_path), "home")))
    expires = int(re.search(r"^pub:(?:[^:]*:){5}([0-9]*):", shown, re.M).group(1) or 0)
    assert expires, "the page's command made a key that never expires"
    faked = {"LD_PRELOAD": glob.glob("/usr/lib/*/faketime/libfaketime.so.1")[0],
             "FAKETIME": "+%dd" % ((expires - time.time()) // 86400 + 2)}
    routes = signing.routes(downloads, signed.fingerprint, signed.minisign_public, **faked)
    said("the routes that took the release of an expired key", signing.taken(routes, signed.fingerprint), EVERY)
    status = run(["gpgv", "--status-fd", "1", "--keyring", "./das-release-key.gpg", "SHA256SUMS.asc", "SHA256SUMS"],
                 cwd=downloads, env=faked)
    assert "[GNUPG:] EXPKEYSIG " in status, "gpgv did not call the key expired:\n" + status


@pytest.mark.release
def test_the_page_s_routes_take_the_release_by_the_keys_its_announcement_publishes(release, tmp_path):
    """A made release, signed: with DAS_FINGERPRINT and DAS_MINISIGN_KEY set as its announcement
    publishes them, each of the page's routes takes it, and the source tarball's and the
    provenance's signatures check."""
    if not os.path.exists(release.path("SHA256SUMS.asc")):
        pytest.skip("the release is not signed")
    published = [os.environ.get(name, "") for name in ("DAS_FINGERPRINT", "DAS_MINISIGN_KEY")]
    if not all(published):
        pytest.skip("set DAS_FINGERPRINT and DAS_MINISIGN_KEY to the keys that the release's announcement publishes")
    fingerprint = published[0].replace(" ", "").upper()
    routes = signing.routes(signing.downloads(release.folder, str(tmp_path)), *published, top=release.project)
    said("%s: the page's routes that took it" % release.folder, signing.taken(routes, fingerprint), EVERY)
    said("%s: the statuses of the page's routes of the source tarball and the provenance" % release.folder,
         [(one.command, one.status) for one in routes[-2:]], [(one.command, 0) for one in routes[-2:]])
