"""Every program this tool runs, and the environment it runs in: the tool's, never the caller's.

A program gets only what it needs to be found and to work (KEPT: the search path, where to write
its scratch files, a proxy to reach the archives), C's locale, UTC, a home of its own that holds
nothing (so that no ~/.rpmmacros, ~/.makepkg.conf or containers' configuration of the caller's is
read), and what the tool gives it by name (SOURCE_DATE_EPOCH, DESTDIR). Everything else the
caller's environment holds (TAR_OPTIONS, GZIP, ZIPOPT, DPKG_DEB_*, GIT_*, CMAKE_INSTALL_MODE, ...)
never reaches them, whatever it is called: the rule is a list of what is kept."""
import atexit
import os
import shutil
import subprocess
import tempfile

KEPT = ("PATH", "TMPDIR", "http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY")
# git reads the releaser's own configuration too, where an address's insteadOf lives, which decides
# where a remote really fetches from: from their home, and from the environment as git itself takes it
# (GIT_CONFIG_GLOBAL, GIT_CONFIG_COUNT with its GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n>, ...), so that
# the tool judges the address git fetched from; and what git needs to reach a repository over SSH.
GIT_KEPT = ("HOME", "XDG_CONFIG_HOME", "SSH_AUTH_SOCK", "GIT_SSH", "GIT_SSH_COMMAND", "GIT_SSH_VARIANT")


def git_kept():
    """The names of the caller's environment that git gets: GIT_KEPT and git's configuration."""
    return GIT_KEPT + tuple(sorted(name for name in os.environ
                                   if name == "GIT_CONFIG" or name.startswith("GIT_CONFIG_")))
# gpg and minisign ask for a passphrase at the releaser's terminal, and gpg signs with the keyring of
# the releaser's home, through its agent.
SIGNER_KEPT = ("HOME", "GNUPGHOME", "GPG_TTY", "TERM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "LANG",
               "LC_ALL", "LC_CTYPE", "LC_MESSAGES")

_home = []


def empty_home():
    """A home directory of the tool's own, empty, made once a run and removed when it ends."""
    if not _home:
        _home.append(tempfile.mkdtemp(prefix="das-release-home."))
        atexit.register(shutil.rmtree, _home[0], True)
    return _home[0]


def environment(epoch=None, kept=(), **values):
    """The environment of a program: KEPT and the names in kept as the caller has them, C's locale,
    UTC, an empty home, SOURCE_DATE_EPOCH where an epoch is given, and values."""
    env = {"LC_ALL": "C", "TZ": "UTC0", "HOME": empty_home()}
    env.update((name, os.environ[name]) for name in KEPT + tuple(kept) if name in os.environ)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    env.update(values)
    return env


class Failed(SystemExit):
    """A program that failed: what it was and what it said, as the sentence the tool ends with."""


def run(command, epoch=None, env=None, **options):
    """Runs a program with its arguments (a list: no shell) in the tool's environment, stopping with
    what it said if it fails; gives what it wrote to its standard output."""
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env or environment(epoch), **options)
    except OSError as error:
        raise Failed("%s could not be run: %s" % (command[0], error.strerror)) from None
    if done.returncode:
        raise Failed("%s: status %d\n%s%s" % (" ".join(command), done.returncode,
                                              done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def said(command, env=None):
    """What a program says on its standard output, whatever its status; its errors unheard."""
    try:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True,
                              env=env or environment()).stdout
    except OSError:
        return ""


def pipe_to_gzip(command, out, epoch, cwd=None):
    """Writes to out what command (a tar) writes, through gzip -9n: no name or time in its header."""
    env = environment(epoch)
    try:
        with open(out, "wb") as written:
            tar = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, env=env)
            gzip = subprocess.run(["gzip", "-9n"], stdin=tar.stdout, stdout=written, env=env)
            tar.stdout.close()
            failed = tar.wait() or gzip.returncode
    except OSError as error:
        raise Failed("%s: could not be written: %s" % (out, error.strerror)) from None
    if failed:
        raise Failed("%s: tar or gzip failed, as they said above" % out)
