"""The pages list what the build has: CI's stages, the builds of the table, the presets and the image's
platforms; and each check, given a copy of its page with a fault in it, names the fault."""
import glob
import os
import re
import subprocess

import pytest

import pages
from das_release.facts import read as read_facts
from das_release.table import TOP, Table
from made import Wrong

BUILDING = os.path.join(TOP, "docs", "building.md")
README = os.path.join(TOP, "README.md")


def stages():
    """CI's stages, in their order, as .ci/run --help says them."""
    run = os.path.join(TOP, ".ci", "run")
    if not os.path.exists(run):
        pytest.skip("no .ci/run here: this is the tree of a source tarball, which leaves CI out")
    usage = subprocess.run(["bash", run, "--help"], stdout=subprocess.PIPE, text=True, check=True).stdout
    return re.search(r"^The stages: (.*)$", usage, re.M).group(1).split()


def builds():
    return [build["name"] for build in Table().builds]


def images():
    return [build["image"] for build in Table().builds if "image" in build["packages"]]


def presets(*listing):
    """The names of the presets that cmake lists with the options given."""
    said = subprocess.run(["cmake"] + list(listing) + ["--list-presets"], cwd=TOP, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, check=True).stdout
    return re.findall(r'^ +"([^"]+)"', said, re.M)


def test_building_md_lists_ci_s_stages_in_their_order():
    pages.stages_listed(BUILDING, stages())


def test_building_md_names_every_build_of_the_table_and_no_other():
    pages.builds_listed(BUILDING, builds())


def test_building_md_says_of_each_preset_whether_it_is_a_workflow():
    pages.presets_named(BUILDING, presets("--workflow"), presets())


def test_the_readme_s_install_grid_names_the_image_s_platforms():
    pages.platforms_listed(README, images())


def copy(tmp_path, page, old, new):
    """A copy of the page with its first old written new."""
    text = pages.read(page)
    assert old in text, "%s: %r is not there to change" % (page, old)
    path = tmp_path / os.path.basename(page)
    path.write_text(text.replace(old, new, 1), encoding="utf-8")
    return str(path)


FAULTS = [
    (lambda page: pages.stages_listed(page, stages()), BUILDING, "| `arch` |", "| `archlinux` |",
     "its table of stages, against .ci/run's: has 'archlinux', which it should not; lacks 'arch'"),
    (lambda page: pages.builds_listed(page, builds()), BUILDING, "`ppc64el-musl`, `s390x-musl` presets",
     "`ppc64el-musl` preset", "its table of platforms, against the builds of cmake/builds.json: lacks 's390x-musl'"),
    (lambda page: pages.builds_listed(page, builds()), BUILDING, "| `musl`, `windows`, `arm64`, `arm64-musl`,",
     "| `musl`, `arm64`, `windows`, `arm64-musl`,",
     "its table of presets, against the builds of cmake/builds.json says ['musl', 'arm64', 'windows'"),
    (lambda page: pages.presets_named(page, presets("--workflow"), presets()), BUILDING,
     "| `dynamic` (not a workflow) |", "| `dynamic` |", "names dynamic as a workflow"),
    (lambda page: pages.platforms_listed(page, images()), README, "| `linux/s390x` |", "| |",
     "its install grid's container images, against the image's platforms: lacks 'linux/s390x'"),
]


@pytest.mark.parametrize("check, page, old, new, said", FAULTS, ids=[row[-1] for row in FAULTS])
def test_a_page_that_lists_what_the_build_does_not_have_is_named(tmp_path, check, page, old, new, said):
    faulty = copy(tmp_path, page, old, new)
    with pytest.raises(Wrong, match="^%s: %s" % (re.escape(faulty), re.escape(said))):
        check(faulty)


PAGES = {"README.md": "Download `das_1.0.0_amd64.deb`, its bill `<package>.cdx.json`, and `SHA256SUMS`.",
         "docs/releasing.md": "Check `SHA256SUMS.asc` with `das-release-key.asc`; read `das-1.0.0.tar.gz`."}
RELEASE = ["SHA256SUMS", "das_1.0.0_amd64.deb", "das_1.0.0_amd64.deb.cdx.json", "das-1.0.0.tar.gz"]
SIGNED = RELEASE + ["SHA256SUMS.asc", "das-release-key.asc"]


@pytest.mark.parametrize("files", [RELEASE, SIGNED], ids=["unsigned", "signed"])
def test_the_pages_name_each_file_of_a_release_and_no_other(files):
    pages.pages_name_the_release(files, PAGES)


@pytest.mark.parametrize("files, named, said", [
    (RELEASE + ["das_1.0.0_NO-SUCH-MACHINE.deb"], PAGES,
     "the release has das_1.0.0_NO-SUCH-MACHINE.deb, which no page (README.md, docs/releasing.md) names"),
    (RELEASE, dict(PAGES, **{"README.md": PAGES["README.md"].replace("amd64", "amd65")}),
     "README.md: names das_1.0.0_amd65.deb, which the release does not have"),
    (SIGNED[:-1], PAGES, "docs/releasing.md: names das-release-key.asc, which the release does not have"),
], ids=["a file no page names", "a page naming a file not there", "a signed release without its key"])
def test_a_release_and_pages_that_disagree_are_named(files, named, said):
    with pytest.raises(Wrong, match="^%s$" % re.escape(said)):
        pages.pages_name_the_release(files, named)


def test_every_command_of_every_page_is_one_that_ci_runs_as_printed():
    stages()  # not in the tree of a source tarball
    scripts = sorted(glob.glob(os.path.join(TOP, ".ci", "*.sh")) + [os.path.join(TOP, ".ci", "run")])
    pages.run_by_ci(TOP, "".join(pages.read(script) for script in scripts), read_facts()["version"], builds())


WHOLE = ("## What each das carries inside it\n\n```sh\njq\n```\n\n### The release keys\n\n```sh\ngpg\n```\n\n"
         "## Verify a download\n\n```sh\nsqv\n```\n")
INSTALLED = "\n## Once a release is published: check a download and install it\n\n```sh\napt\n```\n"


@pytest.mark.parametrize("readme, releasing, said", [
    ("# das\n\n```sh\ncmake --workflow --preset test && rm -rf /\n```\n", WHOLE,
     "README.md: not run by CI as printed: cmake --workflow --preset test && rm -rf /"),
    ("# das\n\n```sh\ngpg\n```\n", WHOLE.replace("release keys", "keys"),
     "docs/releasing.md: it has no section 'The release keys' with commands"),
], ids=["a command CI does not run", "a section the tests run, not there"])
def test_a_command_ci_does_not_run_is_named(tmp_path, readme, releasing, said):
    (tmp_path / "docs").mkdir()
    (tmp_path / "README.md").write_text(readme + INSTALLED)
    (tmp_path / "docs" / "releasing.md").write_text(releasing)
    with pytest.raises(Wrong, match="%s$" % re.escape(said)):
        pages.run_by_ci(str(tmp_path), 'shown "cmake --workflow --preset test"', "1.0.0", [])
    (tmp_path / "README.md").write_text("# das\n\n```sh\ncmake --workflow --preset test\nsqv\n```\n" + INSTALLED)
    (tmp_path / "docs" / "releasing.md").write_text(WHOLE)
    pages.run_by_ci(str(tmp_path), 'shown "cmake --workflow --preset test"', "1.0.0", [])
