"""Each quoting, read back by the language's own reader: the text comes back as it went in, and
nothing in it runs."""
import json
import os
import re
import shutil
import subprocess

import pytest

from das_release import jsonout, quote
from das_release.table import TOP

HOSTILE = ["plain", "it's", 'a "quote"', "back\\slash", "$(touch ran)", "`touch ran`", "%{_bindir}",
           "%(touch ran)", "semi;colon", "[bracket]", "é and 𝄞", "tab\tand\\n", "-leading", "%%", "100%"]


@pytest.mark.parametrize("text", HOSTILE)
def test_a_shell_word_is_the_text(tmp_path, text):
    said = subprocess.run(["bash", "-c", "printf %s " + quote.shell(text)], cwd=tmp_path, stdout=subprocess.PIPE)
    assert said.stdout.decode() == text
    assert not (tmp_path / "ran").exists()


@pytest.mark.skipif(not shutil.which("rpm"), reason="needs rpm")
@pytest.mark.parametrize("text", HOSTILE)
def test_rpm_expands_no_macro(tmp_path, text):
    said = subprocess.run(["rpm", "--eval", quote.rpm(text)], cwd=tmp_path, stdout=subprocess.PIPE)
    assert said.stdout.decode().rstrip("\n") == text.rstrip("\n")
    assert not (tmp_path / "ran").exists()


def test_an_rpm_tag_is_one_line():
    with pytest.raises(ValueError):
        quote.rpm_tag("two\nlines")


@pytest.mark.parametrize("text", HOSTILE)
def test_json_reads_back(text):
    assert json.loads(quote.json(text)) == text
    assert json.loads(jsonout.styled({"key": [text, {"k": text}]})) == {"key": [text, {"k": text}]}


def test_troff_keeps_backslashes_and_lines_that_look_like_requests():
    assert quote.troff("a\\b") == "a\\eb"
    assert quote.troff("x\n.TH\n'br") == "x\n\\&.TH\n\\&'br"


def test_a_resource_string_doubles_quotes_and_backslashes():
    assert quote.rc('say "hi" \\o/') == '"say ""hi"" \\\\o/"'


# Staged names, a packager and a changelog, as an RPM built from them reads them back.
NAMES = ["/usr/share/das/a blank", "/usr/share/das/(touch ran)", "/usr/share/das/é$(touch ran)"]
PACKAGER = "The \\das\\ developers %{_bindir} <das@example.org>"
CHANGELOG = """\
das (1.0.0) unstable; urgency=medium

  [ A. Packager ]
  * An item, and
    its next line.
  A line of its own, 100% kept.

 -- The das developers <das@example.org>  Thu, 10 Dec 2026 12:00:00 +0000
"""


@pytest.fixture(scope="module")
def built_rpm(tmp_path_factory):
    if not shutil.which("rpmbuild"):
        pytest.skip("needs rpmbuild")
    from das_release import changelog
    work = tmp_path_factory.mktemp("rpm")
    (work / "changelog").write_text(CHANGELOG)
    install = "".join("mkdir -p %%{buildroot}/usr/share/das && echo > %%{buildroot}%s\n" % quote.rpm(quote.shell(name))
                      for name in NAMES)
    (work / "t.rpm-build").write_text(
        "Name: t\nVersion: 1\nRelease: 1\nSummary: s\nLicense: ISC\nBuildArch: noarch\nPackager: %s\n"
        "%%description\nd\n%%install\n%s%%files\n%s\n%%changelog\n%s" % (
            quote.rpm_tag(PACKAGER), install, "".join(quote.rpm_file(name) + "\n" for name in NAMES),
            quote.rpm(changelog.rpm(str(work / "changelog")))))
    done = subprocess.run(["rpmbuild", "-bb", "--quiet", "--define", "_topdir " + quote.rpm(str(work / "top")),
                           str(work / "t.rpm-build")], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert done.returncode == 0, done.stderr.decode()
    assert not (work / "ran").exists()
    return str(next((work / "top" / "RPMS" / "noarch").iterdir()))


def rpm_query(rpm, *query):
    return subprocess.run(["rpm", "-qp"] + list(query) + [rpm], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode()


def test_rpm_s_file_list_holds_each_staged_name_as_itself(built_rpm):
    assert sorted(rpm_query(built_rpm, "--list").splitlines()) == sorted(NAMES)


def test_rpm_s_packager_keeps_its_backslashes(built_rpm):
    assert rpm_query(built_rpm, "--qf", "%{PACKAGER}") == PACKAGER


def test_rpm_s_changelog_keeps_every_line_of_an_entry(built_rpm):
    said = [line.strip() for line in rpm_query(built_rpm, "--changelog").splitlines()]
    for line in ("[ A. Packager ]", "- An item, and", "its next line.", "A line of its own, 100% kept."):
        assert line in said


@pytest.mark.parametrize("name", ['/a"b', "/a\\b", "/a*", "/a?", "/a[1]", "/a{b}", "/a\nb", "/%(touch ran)"])
def test_a_name_rpm_s_file_list_cannot_hold_is_refused(name):
    with pytest.raises(SystemExit, match="RPM's file list cannot hold"):
        quote.rpm_file(name)


PAGE_TEXTS = HOSTILE[:11] + HOSTILE[12:] + [".TH x", "'br", "\\fBbold"]


@pytest.mark.skipif(not shutil.which("groff"), reason="needs groff")
@pytest.mark.parametrize("text", PAGE_TEXTS)
def test_the_manual_page_s_text_is_the_text_as_groff_renders_it(text):
    page = ".TH X 1\n.SH NAME\n" + quote.troff(text) + "\n"
    said = subprocess.run(["groff", "-man", "-Kutf8", "-Tutf8", "-P-cbou"], input=page.encode(), stdout=subprocess.PIPE,
                          check=True).stdout.decode().splitlines()
    assert said[said.index("NAME") + 1].strip() == text


WINDRES = "x86_64-w64-mingw32-windres"


def windres_string(text):
    """A string of windres's resource script, as its reader means it: a quote doubled, an escaped
    character, or a UTF-16 unit in hexadecimal or octal."""
    units = re.sub(r'\\x([0-9a-fA-F]{1,4})|\\([0-7]{1,6})|\\(.)|""', lambda m: chr(int(m[1], 16)) if m[1] else
                   chr(int(m[2], 8)) if m[2] else m[3] if m[3] else '"', text)
    return units.encode("utf-16-le", "surrogatepass").decode("utf-16-le")


@pytest.mark.skipif(not shutil.which(WINDRES), reason="needs MinGW-w64's windres")
@pytest.mark.parametrize("text", PAGE_TEXTS + ["x" * 200])
def test_das_exe_s_description_is_the_text_as_windres_reads_it_back(tmp_path, text):
    from das_release import pages
    pages.resources(TOP, str(tmp_path), {"summary": text, "version": "1.0.0", "vendor": "The das developers"}, os.path.join(TOP, "src", "das.manifest"))
    subprocess.run([WINDRES, "-I" + os.path.join(TOP, "src"), "-i", str(tmp_path / "das.rc"), "-O", "coff", "-o",
                    str(tmp_path / "das.o")], check=True)
    said = subprocess.run([WINDRES, "-J", "coff", "-O", "rc", "-i", str(tmp_path / "das.o")], stdout=subprocess.PIPE,
                          check=True).stdout.decode()
    assert windres_string(re.search(r'VALUE "FileDescription", L?"(.*)"\n', said).group(1)) == text
