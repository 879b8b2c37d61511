"""das's container image: one OCI image archive for every build whose row says image (and so
tarball, whose das it takes), each a platform of it. For each of those machines an image of one
layer that holds the static das of its tarball and nothing else, run as nobody with das as its
entry point, and one index over them all, named das:VERSION; and for Docker's classic image store,
a manifest.json that names the first machine's image. buildah makes them in a store of its own,
removed once the archive is written (or the step fails): its layers' directories are read-only, so
they are made writable first, and the owner of the build tree can always remove it; every time in them is the release's, and the archive is written in name order with root as the
owner, so that the same source gives the same bytes."""
import json
import os
import shutil
import tarfile

from .. import jsonout
from ..programs import run

WHAT = "The container image"
PROGRAMS = {"buildah": "buildah", "tar": "tar"}


def file_name(row, version):
    return "das-%s-oci-image.tar" % version


def labels(release):
    """The image's labels, the OCI's annotations of what it is, from the release's facts."""
    return {"org.opencontainers.image.title": release["name"],
            "org.opencontainers.image.description": release["summary"],
            "org.opencontainers.image.version": release["version"],
            "org.opencontainers.image.licenses": release["licence"],
            "org.opencontainers.image.source": release["homepage"]}


def removed(work):
    """work removed, where buildah's store left directories that even their owner cannot write into."""
    if not os.path.lexists(work):
        return
    for directory, subdirectories, _ in os.walk(work):
        for name in subdirectories:
            path = os.path.join(directory, name)
            if not os.path.islink(path):
                os.chmod(path, 0o700)
    shutil.rmtree(work)


def make_all(release, builds, out, work, epoch):
    removed(work)
    os.makedirs(work)
    try:
        _make(release, builds, out, work, epoch)
    finally:
        removed(work)


def _make(release, builds, out, work, epoch):
    buildah = ["buildah", "--root", os.path.join(work, "storage"), "--runroot", os.path.join(work, "run"),
               "--storage-driver", "vfs"]
    layout = os.path.join(work, "layout")
    version = release["version"]
    run(buildah + ["manifest", "create", "das-index"])
    for build in builds:
        name = release["builds"][build.name]["packages"]["tarball"]
        # linux/arm/v7: the architecture arm, its variant v7.
        system, architecture, *variant = build.row["image"].split("/")
        extracted = os.path.join(work, build.name)
        with tarfile.open(os.path.join(build.packages, name)) as archive:
            archive.extract("bin/das", extracted)
        container = run(buildah + ["from", "--arch", architecture] + (["--variant", variant[0]] if variant else [])
                              + ["--os", system, "--name", "das-" + build.name, "scratch"]).strip()
        run(buildah + ["copy", "--chmod", "0755", "--chown", "0:0", container,
                             os.path.join(extracted, "bin", "das"), "/das"])
        # An image with no base says none, and its layer's history says what made it.
        run(buildah + [
            "config", "--entrypoint", json.dumps(["/das"]), "--user", "65534:65534",
            "--annotation", "org.opencontainers.image.base.name-", "--annotation", "org.opencontainers.image.base.digest-",
            "--created-by", "das %s: COPY bin/das of %s to /das" % (version, name)]
            + [word for label, value in labels(release).items() for word in ("--label", "%s=%s" % (label, value))]
            + [container])
        run(buildah + ["commit", "--quiet", "--timestamp", str(epoch), "--format", "oci", "--rm", container,
                             "das-" + build.name])
        run(buildah + ["manifest", "add", "das-index", "containers-storage:localhost/das-" + build.name])
    run(buildah + ["manifest", "push", "--quiet", "--all", "--format", "oci", "das-index",
                         "oci:%s:das:%s" % (layout, version)])
    # Docker's classic image store loads only an archive that `docker save` would write, which names
    # an image's config and layers in manifest.json; the blobs are the layout's, shared. It names the
    # image of the first build, the first of the table (linux/amd64), as das:VERSION; a store that
    # reads the OCI index takes every platform.
    def blob(digest):
        with open(os.path.join(layout, "blobs", *digest.split(":", 1)), encoding="utf-8") as file:
            return json.load(file)
    with open(os.path.join(layout, "index.json"), encoding="utf-8") as file:
        images = json.load(file)
    if images["manifests"][0]["mediaType"] == "application/vnd.oci.image.index.v1+json":
        images = blob(images["manifests"][0]["digest"])
    manifest = blob(images["manifests"][0]["digest"])
    entry = {"Config": "blobs/" + manifest["config"]["digest"].replace(":", "/"),
             "RepoTags": ["das:" + version],
             "Layers": ["blobs/" + layer["digest"].replace(":", "/") for layer in manifest["layers"]]}
    with open(os.path.join(layout, "manifest.json"), "w", encoding="utf-8") as file:
        file.write(jsonout.styled([entry]))
    run(["tar", "--create", "--file", out, "--directory", layout, "--sort=name", "--format=ustar", "--owner=0",
               "--group=0", "--numeric-owner", "--mtime=@%d" % epoch, "--mode=u+rw,go=rX", "."])
