"""What every package is made from: a build's staged install, and the programs that make them."""
import hashlib
import os
import subprocess


def run(command, **options):
    """Runs a program with its arguments (a list: no shell), stopping with what it said if it fails."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options)
    if done.returncode:
        raise SystemExit("%s: status %d\n%s%s" % (" ".join(command), done.returncode,
                                                   done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


# What the tools say is read in C's locale, whatever the builder's.
C_LOCALE = dict(os.environ, LC_ALL="C")


def said(command):
    """What a program says on its standard output, in C's locale, whatever its status; its errors
    unheard."""
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True,
                          env=C_LOCALE).stdout


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def normalise(root, epoch, entries=None):
    """Every entry under root (and root) 0644 or 0755 and dated epoch, so that neither the umask nor
    the source's dates reach a package."""
    if entries is None:
        entries = [root]
        for directory, subdirectories, files in os.walk(root):
            entries += [os.path.join(directory, name) for name in subdirectories + files]
    for path in entries:
        if not os.path.islink(path):
            mode = os.lstat(path).st_mode
            executable = os.path.isdir(path) or mode & 0o111
            os.chmod(path, 0o755 if executable else 0o644)
        os.utime(path, (epoch, epoch), follow_symlinks=False)


def stage(build, root, prefix, components=(None,)):
    """The build's install of the components named (all that an install holds, for None) under the
    prefix into root, stripped, then normalised."""
    os.makedirs(root, exist_ok=True)
    for component in components:
        # binutils' strip writes SOURCE_DATE_EPOCH into a PE header's time stamp, which the link left
        # at 0, no time at all: 0 keeps it so.
        run([build.cmake, "--install", build.directory, "--config", build.config, "--prefix", prefix, "--strip"]
            + (["--component", component] if component else []),
            env=dict(os.environ, DESTDIR=root, SOURCE_DATE_EPOCH="0"))
    normalise(root, build.epoch)


def files(root):
    """The files of a staged root, relative to it, in name order: an archive's members."""
    found = []
    for directory, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(directory, name), root) for name in names]
    return sorted(found)


def entries(root):
    """Every file and directory under root, relative to it, in name order."""
    found = []
    for directory, subdirectories, names in os.walk(root):
        found += [os.path.relpath(os.path.join(directory, name), root) for name in subdirectories + names]
    return sorted(found)
