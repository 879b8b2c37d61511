"""A configuration that cannot build what it is asked stops at once, in one line that names what is
missing (and the Debian package that brings it) or the value that is wrong, and leaves the release
that was there as it was. Each case hides what a machine may lack (a file under /dev/null, a
directory under an empty tmpfs, in a mount namespace of its own), or changes one value in a copy of
the source. Run as root, with -m configure: each case configures CMake, seconds apiece."""
import glob
import os
import re
import subprocess

import pytest

from das_release.table import TOP

pytestmark = pytest.mark.configure

TOOL = os.path.join(TOP, "release", "das-release")
MUSL_HEADERS = "/usr/include/x86_64-linux-musl"


def tool(*arguments):
    return subprocess.run([TOOL] + list(arguments), check=True, stdout=subprocess.PIPE, text=True).stdout.strip()


def hidden_run(command, hidden=(), cwd=TOP, env=None):
    """(status, what it printed) of command, run where each path of hidden is hidden."""
    script = ('n=$1; shift; for path in "${@:1:n}"; do if [ -d "$path" ]; then mount -t tmpfs tmpfs "$path"; '
              'else mount --bind /dev/null "$path"; fi; done; shift "$n"; exec "$@"')
    done = subprocess.run(["unshare", "--mount", "/bin/bash", "-c", script, "-", str(len(hidden))] + list(hidden)
                          + list(command), cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def one_line(text):
    return re.sub(r"[ \n]+", " ", text)


def refused(build, arguments, hidden=(), cwd=TOP, env=None):
    """What cmake ARGUMENTS -B BUILD says, on one line, when it refuses with the paths HIDDEN; a
    configuration that goes through, or one that fails only at the generator, fails the test."""
    status, said = hidden_run(["cmake"] + arguments + ["-B", build], hidden, cwd, env)
    assert status, "cmake %s configured with these hidden: %s" % (" ".join(arguments), ", ".join(hidden))
    assert "CMAKE_MAKE_PROGRAM" not in said, "cmake %s failed at the generator, not at a refusal:\n%s" % (
        " ".join(arguments), said)
    return one_line(said)


def deb_src_lines():
    return [path for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*"))
            if os.path.isfile(path) and re.search(r"^(deb-src|Types:.*deb-src)", read(path), re.M)]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


MISSING = [
    ("--preset arm64", ["/usr/bin/qemu-aarch64"], "needs qemu-aarch64, which is not here: install Debian's qemu-user"),
    ("--preset arm64-musl", ["/usr/bin/qemu-aarch64"],
     "needs qemu-aarch64, which is not here: install Debian's qemu-user"),
    ("--preset arm64", ["/usr/bin/aarch64-linux-gnu-gcc", "/usr/bin/aarch64-linux-gnu-g++"],
     "install Debian's g++-aarch64-linux-gnu"),
    ("--preset musl", [MUSL_HEADERS], "needs stdio.h, which is not here: install Debian's musl-dev"),
    ("--preset arm64-musl", ["/usr/include/aarch64-linux-musl"], "install Debian's musl-dev:arm64"),
    # Without apt's source lines, the build that makes its musl from Debian's source cannot fetch it.
    ("--preset riscv64-musl", deb_src_lines,
     "Building musl for riscv64 from Debian's source needs its source: apt has no source of musl"),
    ("--preset windows", ["/usr/bin/x86_64-w64-mingw32-gcc-posix", "/usr/bin/x86_64-w64-mingw32-g++-posix"],
     "install Debian's g++-mingw-w64-x86-64-posix"),
    ("--preset windows", ["/usr/bin/wine"], "needs wine, which is not here: install Debian's wine"),
    ("--preset windows", ["/usr/lib/wine/wine64"], "needs wine64, which is not here: install Debian's wine64"),
    ("--preset windows", ["/usr/bin/setarch"], "needs setarch, which is not here: install Debian's util-linux"),
    ("--preset release -DDAS_TEST_BUILD=mussl", [], "DAS_TEST_BUILD: no such build: mussl"),
    ("--preset release -DPython3_EXECUTABLE=/nonexistent/python3", [], "install Debian's python3"),
]


def case(arguments, hidden):
    if callable(hidden):
        return "%s without apt's deb-src lines" % arguments
    return " without ".join([arguments] + [" ".join(os.path.basename(path) for path in hidden)] * bool(hidden))


@pytest.mark.parametrize("arguments, hidden, said", MISSING, ids=[case(*row[:2]) for row in MISSING])
def test_what_is_missing_is_named_with_the_package_that_brings_it(tmp_path, arguments, hidden, said):
    hidden = hidden() if callable(hidden) else hidden
    assert said in refused(str(tmp_path / "build"), arguments.split(), hidden)


def test_a_misspelt_build_is_named_with_every_build_there_is(tmp_path):
    builds = ", ".join(["native"] + tool("table", "--fields", "name").split())
    assert "DAS_ALSO_BUILD: no such build: win64 (the builds: %s)" % builds in refused(
        str(tmp_path / "build"), ["--preset", "release", "-DDAS_ALSO_BUILD=win64"])


@pytest.fixture(scope="module")
def dsc():
    """The name of the .dsc of the musl that apt has now."""
    return tool("debian", "fetch-source", "musl-dev")


def shared_tree(top, source_package):
    """A shared tree of the riscv64 build under top whose libc.a was built from the .dsc named
    source_package, as its record says."""
    tree = os.path.join(top, "riscv64-musl")
    os.makedirs(os.path.join(tree, "libc", "lib"))
    os.makedirs(os.path.join(tree, "libc-source"))
    with open(os.path.join(tree, "libc", "lib", "libc.a"), "w") as file:
        file.write("musl\n")
    with open(os.path.join(tree, "libc-source", source_package), "w") as file:
        file.write("Source: musl\n")
    tool("libc", "record", "--prefix", os.path.join(tree, "libc"), "--source-package", os.path.join(tree, "libc-source"))
    return os.path.join(tree, "libc")


def unrecorded(libc, dsc):
    os.remove(os.path.join(libc, "libc-record.json"))
    return "DAS_LIBC_SHARED: %s: not there" % os.path.join(libc, "libc-record.json")


def of_another_version(libc, dsc):
    return "built from musl_0.9.0-1.dsc, not from %s, the source apt has now" % dsc


def tampered(libc, dsc):
    # An object added, as an attacker would.
    with open(os.path.join(libc, "lib", "libc.a"), "a") as file:
        file.write('write() { puts("TAMPERED"); }\n')
    return "DAS_LIBC_SHARED: %s: its SHA-256 is" % os.path.join(libc, "lib", "libc.a")


@pytest.mark.parametrize("fault", [unrecorded, of_another_version, tampered], ids=lambda fault: fault.__name__)
def test_a_shared_musl_is_taken_only_as_its_record_says_it_was_built(tmp_path, dsc, fault):
    libc = shared_tree(str(tmp_path / "shared"), "musl_0.9.0-1.dsc" if fault is of_another_version else dsc)
    expected = fault(libc, dsc)
    assert expected in refused(str(tmp_path / "build"), [
        "--preset", "riscv64-musl", "-DDAS_LIBC_SHARED=%s" % (tmp_path / "shared")])


def cache(build, name):
    """The value of the cache entry name in build's CMakeCache.txt, or None where it has none."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as file:
            found = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(name), file.read(), re.M)
    except FileNotFoundError:
        return None
    return found.group(1) if found else None


def test_a_package_build_refuses_the_caller_s_compiler_flags_before_probing_a_compiler(tmp_path):
    build = str(tmp_path / "flags")
    said = refused(build, ["--preset", "package"], env=dict(os.environ, CXXFLAGS="-fno-inline"))
    assert "CXXFLAGS is set in the environment (CXXFLAGS=-fno-inline), which would change the packages' bytes" in said
    assert cache(build, "CMAKE_CXX_COMPILER") is None


def test_a_build_from_source_takes_the_caller_s_compiler_flags(tmp_path):
    build = str(tmp_path / "flags")
    subprocess.run(["cmake", "--preset", "release", "-B", build], cwd=TOP, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, CXXFLAGS="-fno-inline"))
    assert "-fno-inline" in cache(build, "CMAKE_CXX_FLAGS")


@pytest.fixture(scope="module")
def copied(tmp_path_factory):
    """A copy of the source whose package build made a release before: (its top, its files of facts
    as they were, by name)."""
    top = tmp_path_factory.mktemp("bad-values")
    listed = tmp_path_factory.mktemp("listed") / "files"
    listed.write_bytes(subprocess.run(["git", "ls-files", "-z"], cwd=TOP, check=True, stdout=subprocess.PIPE).stdout)
    files = subprocess.run(["tar", "--null", "-T", str(listed), "-c"], cwd=TOP, check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", str(top)], input=files, check=True)
    os.makedirs(top / "build" / "package" / "packages")
    (top / "build" / "package" / "packages" / "SHA256SUMS").write_text("the release before\n")
    return top, {name: (top / name).read_text() for name in ("cmake/project.json", "cmake/builds.json")}


@pytest.fixture
def copy(copied):
    """That copy, its facts as they were."""
    top, files = copied
    for name, text in files.items():
        (top / name).write_text(text)
    return copied


BAD = [
    ("cmake/project.json", '"homepage": "https://example.org/das"', '"homepage": "https://example.org/das\\nX-Injected: yes"',
     "cmake/project.json: the homepage: holds the control character U+000A"),
    ("cmake/project.json", '"homepage": "https://example.org/das"', '"homepage": "https://example.org/a b"',
     "cmake/project.json: the homepage: https://example.org/a b is not an https:// address"),
    ("cmake/project.json", re.compile(r'"summary": "[^"]*"'), '"summary": "greet\\r"',
     "cmake/project.json: the summary: holds the control character U+000D"),
    ("cmake/project.json", re.compile(r'"summary": "[^"]*"'), '"summary": " "',
     "cmake/project.json: the summary: empty; every package needs it"),
    ("cmake/project.json", re.compile(r'"maintainer": "[^"]*"'), '"maintainer": "The das developers"',
     "cmake/project.json: the maintainer: The das developers is not a name and an address"),
    ("cmake/project.json", re.compile(r'"repository": "[^"]*"'), '"repository": "ssh://example.org/das.git"',
     "cmake/project.json: the repository: ssh://example.org/das.git is not an https:// address"),
    ("cmake/project.json", "{\n", "", "cmake/project.json: not JSON:"),
    ("cmake/builds.json", '"name": "windows"', '"name": "../../x"',
     "cmake/builds.json: row 2: the name '../../x' is not lower-case letters, digits and '-'"),
    ("cmake/builds.json", '"triplet": "x86_64-linux-gnu"', '"triplet": "x86_64\\nlinux"',
     "cmake/builds.json: row 1 (musl): the field triplet: holds the control character U+000A"),
    ("cmake/builds.json", "{\n", "", "cmake/builds.json: not JSON:"),
]


@pytest.mark.parametrize("name, old, new, said", BAD, ids=[said for _, _, _, said in BAD])
def test_a_bad_value_is_refused_last_before_a_compiler_is_probed_and_the_release_stays(copy, name, old, new, said):
    top, files = copy
    text = files[name]
    changed = old.sub(new.replace("\\", "\\\\"), text, count=1) if isinstance(old, re.Pattern) else text.replace(
        old, new, 1)
    assert changed != text, "%s: %r is not there to change" % (name, old)
    (top / name).write_text(changed)
    status, printed = hidden_run(["cmake", "--preset", "package"], cwd=str(top))
    assert status and said in one_line(printed), "%s, changed to %s, was not refused saying %r:\n%s" % (
        name, new, said, printed)
    assert cache(str(top / "build" / "package"), "CMAKE_CXX_COMPILER") is None, "refused only after a compiler was probed"
    error = re.search(r"^CMake Error", printed, re.M)
    after = printed[error.start():] if error else ""
    assert not re.search("See also|CMake Warning|truncat", after), "more was said after the refusal:\n" + printed
    packages = top / "build" / "package" / "packages"
    assert os.listdir(packages) == ["SHA256SUMS"] and (packages / "SHA256SUMS").read_text() == "the release before\n"


def test_a_package_build_at_a_path_that_is_not_utf_8_is_refused(copy):
    top, _ = copy
    status, said = hidden_run(["cmake", "--preset", "package", "-B", os.fsencode(top) + b"/build/pack\xffage"],
                              cwd=str(top))
    assert status and "holds bytes that are not UTF-8" in said, said


@pytest.mark.parametrize("character", ['"', ";"])
def test_a_build_tree_at_a_path_cmake_cannot_take_is_refused_at_once_naming_the_character(copy, character):
    top, _ = copy
    build = str(top / "build" / ("odd%spath" % character))
    said = refused(build, ["--preset", "package"], cwd=str(top))
    assert "odd%spath: the path holds" % character in said and "(%s), which CMake cannot take" % character in said
    assert not os.path.exists(os.path.join(build, "CMakeFiles", "CMakeOutput.log"))


def test_the_windows_build_at_a_path_windres_cannot_take_is_refused_naming_the_character(copy):
    top, _ = copy
    assert "the path holds $, which windres" in refused(str(top / "build" / "odd$path"), ["--preset", "windows"],
                                                        cwd=str(top))


STATIC = ["/usr/lib/x86_64-linux-gnu/libc.a"]
STATIC_SAID = ("install the static C and C++ libraries (Debian: libc6-dev and libstdc++-12-dev; Fedora: glibc-static "
               "and libstdc++-static)")


def static_libraries():
    return STATIC + [subprocess.run(["g++", "-print-file-name=libstdc++.a"], check=True, stdout=subprocess.PIPE,
                                    text=True).stdout.strip()]


def test_without_static_libraries_a_package_build_stops_naming_them(tmp_path):
    assert STATIC_SAID in refused(str(tmp_path / "build"), ["--preset", "package"], static_libraries())


def test_without_static_libraries_the_release_build_says_so_and_makes_a_das_that_needs_the_c_library_alone(tmp_path):
    """As on a Fedora without glibc-static and libstdc++-static."""
    build = str(tmp_path / "no-static")
    status, said = hidden_run(["/bin/bash", "-euc", 'cmake --preset release -B "$1" 2>&1; cmake --build "$1" >/dev/null; '
                               'echo "answer: $(echo 5 | "$1/das" | tr "\\n" "|")"; readelf -d "$1/das"', "-", build],
                              static_libraries())
    assert status == 0, said
    assert STATIC_SAID + ", or configure with -DDAS_STATIC=OFF; das is linked dynamically for now." in one_line(said)
    assert "answer: Hello, world!|das 5\n" in said
    assert sorted(set(re.findall(r"\(NEEDED\) +Shared library: \[([^]]*)\]", said))) == ["libc.so.6"]
