"""The README's commands that check a download and install it, run as printed, one after another in
one shell, as root, in the folder of a signed release: minisign and sha256sum take it, and each
install gives a das that answers. The shell runs in a mount namespace of its own, where the RPM's
database and dnf's cache, /usr/local and podman's store are empty; the Debian package and the RPM
are installed for real and removed again. Between the page's commands the test's own run in the
same shell: the checks after each, and what makes ready the next."""
import os
import re

import pytest

import pages
from made import ENVIRONMENT, Wrong

pytestmark = [pytest.mark.release, pytest.mark.install]
ANSWER = "Hello, world!\ndas 5"
# The directories the tarball finds, already there, someone else's, with modes of their own.
FOUND = "/usr/local /usr/local/bin /usr/local/share /usr/local/share/man"
# What runs before and after each of the page's commands (by how it begins), and what each says.
AROUND = {
    "minisign -V ": ([], []),
    "apt install ": ([], [("echo 5 | /usr/bin/das", ANSWER), ("dpkg -r das >/dev/null 2>&1", "")]),
    "dnf install ": ([("mount -t tmpfs tmpfs /var/lib/rpm && mount -t tmpfs tmpfs /var/cache", "")],
                     [("echo 5 | /usr/bin/das", ANSWER), ("dnf remove -y das >/dev/null 2>&1", ""),
                      ("test ! -e /usr/bin/das", "")]),
    "tar -xzf ": ([("mount -t tmpfs -o mode=755 tmpfs /usr/local && mkdir -p %s && chown 1234:1234 %s && chmod 2775 %s"
                    % (FOUND, FOUND, FOUND), "")],
                  [("echo 5 | /usr/local/bin/das", ANSWER),
                   ("stat -c '%%n %%u:%%g %%a' %s" % FOUND, "".join("%s 1234:1234 2775\n" % path
                                                                   for path in FOUND.split()))]),
    "podman load ": ([("mount -t tmpfs tmpfs /var/lib/containers", "")],
                     [("podman image inspect --format '{{.Config.User}} {{.Config.Entrypoint}}' das:{version}",
                       "65534:65534 [/das]\n")]),
}


def test_the_readme_s_commands_check_a_download_and_install_das_from_each_package(release):
    if os.geteuid() != 0:
        pytest.skip("installs as root")
    if not os.path.exists(release.path("SHA256SUMS.minisig")) or not os.environ.get("DAS_MINISIGN_KEY"):
        pytest.skip("a signed release, with DAS_MINISIGN_KEY set to the minisign key its announcement publishes")
    if os.path.exists("/usr/bin/das") or os.path.exists("/var/lib/dpkg/info/das.list"):
        pytest.skip("das is installed here already: this test installs das and removes it")
    page = "%s, as %s holds it" % (pages.INSTALLED[0], release.source)
    ran, checks = [], []
    for command in pages.section(pages.INSTALLED, release.project):
        begins = [begins for begins in AROUND if command.startswith(begins)]
        if not begins:
            raise Wrong("%s: %s, a command this test does not know how to check" % (page, command))
        before, after = AROUND[begins[0]]
        for probe, says in before + [(command, None)] + after:
            ran.append(probe.replace("{version}", release.version))
            checks.append(says)
    env = dict(ENVIRONMENT, DAS_MINISIGN_KEY=os.environ["DAS_MINISIGN_KEY"], DEBIAN_FRONTEND="noninteractive",
               STORAGE_DRIVER="vfs")
    try:
        # dnf asks before it installs, and the user says yes.
        said = pages.run(ran, release.folder, env, input="y\n" * 8, wrap=["unshare", "--mount", "--"])
        for one, says in zip(said, checks):
            if one.status or (says is not None and one.out != says):
                raise Wrong("%s: %r, where it should end with status 0%s" % (
                    page, one, "" if says is None else " and say %r" % says))
        sums = said[0].out
        if not re.search(r"^das_%s_amd64\.deb: OK$" % re.escape(release.version), sums, re.M):
            raise Wrong("%s: the check of a download did not pass the .deb: %r" % (page, said[0]))
    finally:
        # Nothing of das stays on the machine, whatever failed.
        pages.run(["dpkg -r das >/dev/null 2>&1; rm -f /usr/bin/das"], release.folder, env)
