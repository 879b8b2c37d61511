"""A made release's container image, read without a container runtime, which cannot run here: an
index over the platform of each build that goes into it, each an image whose root holds das alone,
run by nobody, labelled with the project's facts, from which das answers; and the same archive read
as Docker's classic store reads `docker save`'s: das:VERSION, the image of the first of those builds."""
import json
import os
import tarfile

import pytest

from made import Wrong, answers, run, said

pytestmark = pytest.mark.release
KIND = "image"
ROOT = {".": ("0:0", "755"), "./das": ("0:0", "755")}


def platform(row):
    system, architecture, *variant = row["image"].split("/")
    return system, architecture, variant[0] if variant else None


def rootfs(path):
    """Each entry under path, with its owner and mode."""
    found = {}
    for directory, folders, files in os.walk(path):
        for entry in ["."] if directory == path else []:
            status = os.lstat(directory)
            found[entry] = ("%d:%d" % (status.st_uid, status.st_gid), "%o" % (status.st_mode & 0o7777))
        for name in folders + files:
            status = os.lstat(os.path.join(directory, name))
            found["./" + os.path.relpath(os.path.join(directory, name), path)] = (
                "%d:%d" % (status.st_uid, status.st_gid), "%o" % (status.st_mode & 0o7777))
    return found


def unpacked(release, image, name, overrides=()):
    """The image (a reference skopeo reads), for the platform the overrides name, unpacked by umoci."""
    layout = os.path.join(release.scratch(name), "layout")
    run(["skopeo", "copy", "--quiet", *overrides, image, "oci:%s:%s" % (layout, name)], what=image)
    bundle = os.path.join(os.path.dirname(layout), "bundle")
    run(["umoci", "unpack", "--image", "%s:%s" % (layout, name), bundle], what=image)
    return os.path.join(bundle, "rootfs")


def test_its_index_then_each_platform(release, package):
    kind, name, rows = package
    image = "oci-archive:%s:das:%s" % (release.path(name), release.version)
    index = json.loads(run(["skopeo", "inspect", "--raw", image], what=name))
    said("%s: its index's platforms" % name,
         ["/".join(filter(None, (entry["platform"]["os"], entry["platform"]["architecture"],
                                 entry["platform"].get("variant")))) for entry in index["manifests"]],
         [row["image"] for row in rows])
    labels = {"org.opencontainers.image.title": release.facts["name"],
              "org.opencontainers.image.description": release.facts["summary"],
              "org.opencontainers.image.version": release.version,
              "org.opencontainers.image.licenses": release.facts["licence"],
              "org.opencontainers.image.source": release.facts["homepage"]}
    tarball = {row["name"]: "das-%s-linux-%s-%s.tar.gz" % (release.version, row["uname"], row["libc"]) for row in rows}
    for row in rows:
        system, architecture, variant = platform(row)
        overrides = ["--override-os", system, "--override-arch", architecture] + (
            ["--override-variant", variant] if variant else [])
        where = "%s, %s" % (name, row["image"])
        config = json.loads(run(["skopeo", "inspect", *overrides, "--config", image], what=name))
        said("%s: its user" % where, config["config"].get("User"), "65534:65534")
        said("%s: its entry point" % where, config["config"].get("Entrypoint"), ["/das"])
        found = {key: value for key, value in config["config"].get("Labels", {}).items()
                 if key.startswith("org.opencontainers.")}
        for label in sorted(set(found) | set(labels)):
            said("%s: its label %s" % (where, label), found.get(label), labels.get(label))
        said("%s: its history" % where, [entry.get("created_by") for entry in config.get("history", [])],
             ["das %s: COPY bin/das of %s to /das" % (release.version, tarball[row["name"]])])
        root = unpacked(release, image, row["name"], overrides)
        manifest = json.loads(run(["skopeo", "inspect", "--raw", "oci:%s:%s" % (
            os.path.join(release.project, "scratch", row["name"], "layout"), row["name"])], what=name))
        said("%s: its base annotations" % where,
             {key: value for key, value in manifest.get("annotations", {}).items()
              if key.startswith("org.opencontainers.image.base.")}, {})
        said("%s: its root's entries, owners and modes" % where, rootfs(root), ROOT)
        answers(os.path.join(root, "das"), row, where + ": its /das")


def test_docker_s_classic_store_reads_it_as_the_first_build_s(release, package):
    kind, name, rows = package
    image = "docker-archive:%s:das:%s" % (release.path(name), release.version)
    config = json.loads(run(["skopeo", "inspect", "--config", image], what=name))
    said("%s, as Docker's classic store reads it: its platform" % name,
         "%s/%s" % (config["os"], config["architecture"]), rows[0]["image"])
    root = unpacked(release, image, "docker")
    said("%s, as Docker's classic store reads it: its root" % name, rootfs(root), ROOT)
    first = rows[0]
    with tarfile.open(release.path("das-%s-linux-%s-%s.tar.gz" % (release.version, first["uname"], first["libc"]))) as tarball:
        expected = tarball.extractfile("bin/das").read()
    with open(os.path.join(root, "das"), "rb") as file:
        if file.read() != expected:
            raise Wrong("%s, as Docker's classic store reads it: its /das is not the bin/das of %s's tarball"
                        % (name, first["name"]))
    answers(os.path.join(root, "das"), first, name + ", as Docker's classic store reads it: its /das")
