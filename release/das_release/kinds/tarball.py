"""The tarball of a build whose row says tarball (a musl build's): what an install holds (bin/das,
its page and licence), files only, in name order, root's, all dated alike."""
import os

from .. import stage
from ..programs import pipe_to_gzip

WHAT = "The musl tarballs"
PROGRAMS = {"tar": "tar", "gzip": "gzip"}


def file_name(row, version):
    return "das-%s-linux-%s-%s.tar.gz" % (version, row["uname"], row["libc"])


def make(build, out):
    root = os.path.join(build.work, "tarball")
    stage.stage(build, root, "/")
    # Owned by root, not whoever built it, whose ids would be the prefix's bin/ and share/ once root
    # unpacks it.
    pipe_to_gzip(["tar", "--create", "--format=ustar", "--no-recursion", "--owner=0", "--group=0", "--numeric-owner",
                  "--mtime=@%d" % build.epoch, "--mode=u+rw,go=rX", "--"] + stage.files(root), out, build.epoch, cwd=root)
