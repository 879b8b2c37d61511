"""Every value the release takes is checked where it enters, and a bad one is refused in a sentence
that names it: the project's texts and addresses, a build's path, and each row of the table."""
import json

import pytest

from das_release import checks, release, table

FACTS = json.loads(open(table.TOP + "/cmake/project.json", encoding="utf-8").read())


def project(tmp_path, source=None, binary=None, **changed):
    """The facts of a copy of the project whose project.json has the values changed."""
    (tmp_path / "cmake").mkdir(exist_ok=True)
    (tmp_path / "cmake" / "project.json").write_text(json.dumps(dict(FACTS, **changed)))
    return release.project(source or str(tmp_path), binary or str(tmp_path / "build"), 0, packaged=True)


def test_the_project_s_own_facts_pass(tmp_path):
    details = project(tmp_path)
    assert (details["vendor"], details["contact"]) == ("The das developers", "das@example.org")
    assert details["releases"] == FACTS["homepage"] + "/releases/"


# (the fact changed, its bad value, words of the sentence that refuses it)
BAD = [
    ("homepage", "https://example.org/das\nX-Injected: yes", "the homepage: holds the control character U+000A"),
    ("homepage", "https://example.org/das\r", "the homepage: holds the control character U+000D"),
    ("homepage", "http://example.org/das", "the homepage: http://example.org/das is not an https:// address"),
    ("homepage", "https://example.org/a b", "is not an https:// address without blanks"),
    ("repository", "", "the repository: empty"),
    ("summary", "", "the summary: empty"),
    ("summary", "   ", "the summary: empty"),
    ("summary", "tab\there", "the summary: holds the control character U+0009"),
    ("summary", "delete\x7f", "the summary: holds the control character U+007F"),
    ("summary", "next line\x85", "the summary: holds the control character U+0085"),
    ("summary", "das \u202egnp.exe", "the summary: holds the control character U+202E"),
    ("summary", "isolated \u2066x\u2069", "the summary: holds the control characters U+2066, U+2069"),
    ("summary", "one\u2028two", "the summary: holds the control character U+2028"),
    ("summary", "one\u2029two", "the summary: holds the control character U+2029"),
    ("summary", "zero\u200bwidth", "the summary: holds the control character U+200B"),
    ("description", 7, "the description: 7 is not a text"),
    ("description", ["a"], 'the description: ["a"] is not a text'),
    ("description", None, "the description: null is not a text"),
    ("summary", "x" * 201, "the summary: 201 characters, longer than the 200"),
    ("summary", " leading", "the summary: begins or ends with a blank"),
    ("summary", 7, "the summary: 7 is not a text"),
    ("description", "first\n.\nlast", "the description: the line '.' begins with '.'"),
    ("description", "first\n\nlast", "the description: empty"),
    ("maintainer", "The das developers", "the maintainer: The das developers is not a name and an address"),
    ("maintainer", "A <a@b>\n", "the maintainer: holds the control character U+000A"),
    ("version", "1.0", "the version: 1.0 is not three numbers"),
    ("name", "../das", "the name: the name '../das' is not lower-case letters"),
    ("licence", "", "the licence: empty"),
]


@pytest.mark.parametrize("fact, value, said", BAD, ids=["%s-%d" % (case[0], n) for n, case in enumerate(BAD)])
def test_a_bad_fact_is_refused_in_a_sentence(tmp_path, fact, value, said):
    with pytest.raises(checks.Bad) as refused:
        project(tmp_path, **{fact: value})
    assert str(refused.value.code).startswith(str(tmp_path / "cmake" / "project.json") + ": ")
    assert said in str(refused.value.code)


def test_a_fact_missing_or_unknown_is_named(tmp_path):
    with pytest.raises(checks.Bad, match="no such fact: bugs"):
        project(tmp_path, bugs="https://example.org/das/issues")


@pytest.mark.parametrize("where, value, said", [
    ("binary", "/tmp/\udcffbuild", "the build directory: /tmp/\ufffdbuild holds bytes that are not UTF-8"),
    ("source", "/tmp/two\nlines", "the source directory: '/tmp/two\\nlines' holds a control character")])
def test_a_package_build_s_path_every_step_cannot_take_is_refused(tmp_path, where, value, said):
    project(tmp_path)
    with pytest.raises(checks.Bad) as refused:
        checks.path({"binary": "the build directory", "source": "the source directory"}[where], value)
    assert said in str(refused.value.code)


def test_a_description_line_debian_cannot_carry_is_refused():
    with pytest.raises(checks.Bad, match="the line '.' begins with '.'"):
        checks.paragraphs("the description", "first\n.\nlast")


ROW = json.loads(open(table.TOP + "/cmake/builds.json", encoding="utf-8").read())


def row_changed(tmp_path, change):
    document = json.loads(json.dumps(ROW))
    change(document)
    path = tmp_path / "builds.json"
    path.write_text(json.dumps(document))
    return str(path)


# (what is done to the table, words of the sentence that refuses it)
TABLES = [
    (lambda t: t["builds"][1].update(name="../../x"), "row 2: the name '../../x' is not lower-case letters"),
    (lambda t: t["builds"][1].update(name="Windows"), "row 2: the name 'Windows' is not lower-case letters"),
    (lambda t: t["builds"][0].pop("uname"), "row 1 (musl): no field uname"),
    (lambda t: t["builds"][0].update(colour="red"), "row 1 (musl): no such field: colour"),
    (lambda t: t["builds"][0].update(triplet="x86_64\nlinux"), "row 1 (musl): the field triplet: holds the control"),
    (lambda t: t["builds"][0].update(packages="deb"), "row 1 (musl): the field packages: a list, not 'deb'"),
    (lambda t: t["builds"][0].update(packages=["snap"]), "the field packages: no such kind of package: snap"),
    (lambda t: t["builds"][2].update(name="musl"), "row 3 (musl): a second build named musl"),
    (lambda t: t.pop("builds"), 'not a table of builds'),
    (lambda t: t["builds"].append("row"), "row %d: not an object of fields" % (len(ROW["builds"]) + 1)),
]


@pytest.mark.parametrize("change, said", TABLES, ids=[said.split(":")[-1][:30] for _, said in TABLES])
def test_a_bad_table_is_refused_naming_its_file_row_and_field(tmp_path, change, said):
    path = row_changed(tmp_path, change)
    with pytest.raises(checks.Bad) as refused:
        table.Table(path)
    assert str(refused.value.code).startswith(path + ": ") and said in str(refused.value.code)


def test_a_table_that_is_not_json_is_refused_with_where(tmp_path):
    path = tmp_path / "builds.json"
    path.write_text('{"fields": {}, "builds": [}')
    with pytest.raises(checks.Bad, match=r"builds.json: not JSON: .*line 1 column 27"):
        table.Table(str(path))
