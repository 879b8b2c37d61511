"""What every package is made from: a build's staged install, and the programs that make them."""
import hashlib
import os

from .programs import environment, run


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
            + (["--component", component] if component else []), env=environment(0, DESTDIR=root))
    contained(root)
    normalise(root, build.epoch)


def contained(root):
    """Every link of a staged install leads to an entry of it: a package holds what it installs, and
    no link takes in a file of the machine that made it."""
    top = os.path.realpath(root)
    for entry in entries(root):
        path = os.path.join(root, entry)
        if os.path.islink(path):
            target = os.readlink(path)
            inside = os.path.join(top, target.lstrip("/")) if os.path.isabs(target) else \
                os.path.join(top, os.path.dirname(entry), target)
            real = os.path.realpath(inside)
            if os.path.commonpath([real, top]) != top or not os.path.lexists(real):
                raise SystemExit("%s: a link to %s, which is not in the staged install; a package holds only what "
                                 "the install puts there: install a file, or a link to one of them" % (path, target))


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
