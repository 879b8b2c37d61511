"""The zip of a build whose row says zip (Windows'): what an install holds (das.exe, the README and
the licence) under a directory of the zip's name, files only, in name order, all dated alike."""
import os

from .. import stage
from ..programs import run

WHAT = "The Windows zip"
PROGRAMS = {"zip": "zip"}


def file_name(row, version):
    return "das-%s-windows-%s.zip" % (version, row["uname"])


def make(build, out):
    root = os.path.join(build.work, "zip")
    stage.stage(build, root, "/" + os.path.basename(out)[:-len(".zip")])
    if os.path.exists(out):
        os.remove(out)
    # Without its extra fields (-X) a zip entry keeps neither uid nor gid, only a time in the local
    # time zone of the DOS era; a link is stored as a link (-y), never as the file it leads to.
    run(["zip", "-X", "-y", "-9", "-q", out] + stage.files(root), build.epoch, cwd=root)
