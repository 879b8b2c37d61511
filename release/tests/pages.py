"""What the pages list of the build, checked against the build itself: CI's stages, the builds of the
table, the presets, the image's platforms and the files of a made release. Each check takes the
page it reads, so that it can be tried on a copy with a fault in it, and says what is wrong in a
sentence naming the page."""
import re

from made import Wrong, said

# What signing adds to a release, which SHA256SUMS does not list.
SIGNING = re.compile(r".*\.(asc|minisig)|das-release-key\.asc|das-release\.pub")
# The words of a page, written as code, that name a file of a release.
RELEASE_FILE = re.compile(r"das[-_][0-9][^ ]*[^/]|SHA256SUMS[^ ]*|das-release[^ ]*")


def read(page):
    with open(page, encoding="utf-8") as file:
        return file.read()


def ticked(text):
    """The words of a Markdown text written as code, between backticks on one line."""
    return re.findall(r"`([^`\n]*)`", text)


def column(page, first, name):
    """The cells of the column `name` of the table of the Markdown page whose first column is
    `first`, a row each."""
    lines = read(page).splitlines()
    for at, line in enumerate(lines):
        cells = [cell.strip() for cell in line.split("|")]
        if len(cells) > 2 and cells[1] == first:
            if name not in cells[1:-1]:
                raise Wrong("%s: its table of %s has no column %s" % (page, first, name))
            index = cells.index(name, 1)
            rows = []
            for row in lines[at + 2:]:
                if not row.startswith("|"):
                    break
                rows.append(row.split("|")[index])
            return rows
    raise Wrong("%s: it has no table of %s" % (page, first))


def stages_listed(page, stages):
    """The page's table of stages is CI's stages, in their order."""
    said("%s: its table of stages, against .ci/run's" % page,
         [cell.replace("`", "").strip() for cell in column(page, "stage", "stage")], stages)


def builds_listed(page, builds):
    """The page names every build of the table, and no other: in its table of presets, in the table's
    order; in its table of platforms, as a preset of the column "how das is built"."""
    presets = [name for cell in column(page, "preset", "preset") if ", " in cell for name in ticked(cell)]
    said("%s: its table of presets, against the builds of cmake/builds.json" % page, presets, builds)
    platforms = sorted({name for cell in column(page, "platform", "how das is built") for name in ticked(cell)
                        if re.fullmatch(r"[a-z0-9-]*", name) and name != "release"})
    said("%s: its table of platforms, against the builds of cmake/builds.json" % page, platforms, sorted(builds))


def presets_named(page, workflows, configures):
    """Each preset that the page's table of presets names is a workflow, as the page says, but one
    whose row says "(not a workflow)", which is a configure preset and no workflow."""
    for cell in column(page, "preset", "preset"):
        for name in (name for name in ticked(cell) if re.fullmatch(r"[a-z0-9-]*", name)):
            if "(not a workflow)" in cell:
                if name in workflows or name not in configures:
                    raise Wrong("%s: says %s is not a workflow, but it is one, or no configure preset" % (page, name))
            elif name not in workflows:
                raise Wrong("%s: names %s as a workflow, which CMakePresets.json does not have" % (page, name))


def platforms_listed(page, platforms):
    """The install grid of the page (the README) names the image's platforms."""
    said("%s: its install grid's container images, against the image's platforms" % page,
         sorted(name for cell in column(page, "machine", "container image") for name in ticked(cell)),
         sorted(platforms))


def pages_name_the_release(files, pages):
    """The files of a release (those of its folder, by name) and those that the pages (name: text)
    name agree: each file named is the release's, and each file of the release is named by a page. A
    page that says `<package>.cdx.json` names the bill of every package it names. An unsigned
    release lacks what signing adds, and is not faulted for it."""
    signed = "SHA256SUMS.asc" in files
    named = set()
    for page, text in pages.items():
        words = ticked(text)
        names = [word for word in words if RELEASE_FILE.fullmatch(word)]
        for name in names:
            if name not in files and (signed or not SIGNING.fullmatch(name)):
                raise Wrong("%s: names %s, which the release does not have" % (page, name))
        named.update(names)
        if "<package>.cdx.json" in words:
            named.update(name + ".cdx.json" for name in names)
    for name in sorted(files):
        if name not in named:
            raise Wrong("the release has %s, which no page (%s) names" % (name, ", ".join(pages)))
