"""What the pages list of the build, checked against the build itself: CI's stages, the builds of the
table, the presets, the image's platforms and the files of a made release. Each check takes the
page it reads, so that it can be tried on a copy with a fault in it, and says what is wrong in a
sentence naming the page."""
import os
import re
import subprocess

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


# The sections of the pages (page, heading) whose commands the tests run whole, as printed, one after
# another: the releasing page's making of the release keys, its checks of a download, and its reading
# of what a package's das carries; the README's checking of a download and installing it.
KEYS_MADE = ("docs/releasing.md", "The release keys")
DOWNLOAD_CHECKED = ("docs/releasing.md", "Verify a download")
BILLS_READ = ("docs/releasing.md", "What each das carries inside it")
INSTALLED = ("README.md", "Once a release is published: check a download and install it")
RUN_WHOLE = (KEYS_MADE, DOWNLOAD_CHECKED, BILLS_READ, INSTALLED)


def blocks(page):
    """Each command of the page's `sh` blocks, a line each, as printed, with the heading of its
    section."""
    heading, inside, fenced = None, False, False
    for line in read(page).splitlines():
        stripped = line.strip()
        if stripped.startswith("```"):
            fenced = not fenced
            inside = fenced and stripped[3:] == "sh"
        elif not fenced and re.fullmatch(r"#+ .*", line):
            heading = line.split(" ", 1)[1]
        elif inside:
            yield heading, stripped


def commands(page, heading):
    """The commands of the page's section under `heading` (up to the next heading of any level), in
    the page's order."""
    found = [command for at, command in blocks(page) if at == heading]
    if not found:
        raise Wrong("%s: it has no section %r with commands" % (page, heading))
    return found


def section(where, top):
    """The commands of a section (page, heading) of the pages of the source tree `top`."""
    return commands(os.path.join(top, where[0]), where[1])


def run_by_ci(top, ci, version, builds):
    """Every command of every Markdown page under `top` is one that CI runs as printed: one of a
    section that the tests run whole, or one that a stage of CI (whose scripts' text is `ci`) runs
    through `shown`, where a call's $version stands for the version and its $build for each build."""
    calls = []
    for call in re.findall(r'shown "((?:\\.|[^"\\])*)', ci):
        call = re.sub(r'\\(["$\\])', r"\1", call).replace("$version", version)
        calls += [call.replace("$build", build) for build in builds] if "$build" in call else [call]
    for where in RUN_WHOLE:
        calls += section(where, top)
    for page in sorted(markdown(top)):
        for _, command in blocks(os.path.join(top, page)):
            if command not in calls:
                raise Wrong("%s: not run by CI as printed: %s" % (page, command))


def markdown(top):
    """The Markdown pages of the tree `top`, outside its build trees and .git."""
    for folder, folders, files in os.walk(top):
        if folder == top:
            folders[:] = [name for name in folders if name not in ("build", ".git")]
        for name in files:
            if name.endswith(".md"):
                yield os.path.relpath(os.path.join(folder, name), top)


class Said:
    """What one command of a page said: its status, its standard output and its standard error."""

    def __init__(self, command, status, out, err):
        self.command, self.status, self.out, self.err = command, status, out, err

    def __repr__(self):
        return "%s: status %d, saying %r, and on its standard error %r" % (self.command, self.status, self.out,
                                                                          self.err)


def run(commands, cwd, env, input="", wrap=()):
    """Runs the commands one after another in one bash (started by the command `wrap`, if given), as a
    user types them at theirs (neither -e nor pipefail: a pipe's status is its last command's), and
    gives what each said, a Said each."""
    marked = "".join("%s\nprintf '\\0%%d\\0' \"$?\"; printf '\\0' >&2\n" % command for command in commands)
    done = subprocess.run(list(wrap) + ["bash", "--norc", "--noprofile", "-c", marked], cwd=cwd, env=env, input=input,
                          capture_output=True, text=True)
    out, err = done.stdout.split("\0"), done.stderr.split("\0")
    if len(out) != 2 * len(commands) + 1 or len(err) != len(commands) + 1:
        raise Wrong("the page's commands did not all run: bash ended with status %d, saying %r, %r"
                    % (done.returncode, done.stdout[-2000:], done.stderr[-2000:]))
    return [Said(command, int(out[2 * at + 1]), out[2 * at], err[at]) for at, command in enumerate(commands)]
