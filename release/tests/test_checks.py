"""Every value the release takes is checked where it enters, and a bad one is refused in a sentence
that names it: the project's texts and addresses, a build's path, and each row of the table."""
import json
import types

import pytest

from das_release import checks, release, table

GOOD = dict(source="/src", binary="/src/build", release="/src/build/packages", name="das", version="1.0.0", summary="greet, read, answer",
            homepage="https://example.org/das", repository="https://example.org/das.git",
            maintainer="The das developers <das@example.org>")


def project(**changed):
    return release.project(types.SimpleNamespace(**dict(GOOD, **changed)), 0)


def test_the_project_s_own_values_pass():
    details = project()
    assert (details["vendor"], details["contact"]) == ("The das developers", "das@example.org")


# (the field changed, its bad value, words of the sentence that refuses it)
BAD = [
    ("homepage", "https://example.org/das\nX-Injected: yes", "the home page: holds the control character U+000A"),
    ("homepage", "https://example.org/das\r", "the home page: holds the control character U+000D"),
    ("homepage", "http://example.org/das", "the home page: http://example.org/das is not an https:// address"),
    ("homepage", "https://example.org/a b", "is not an https:// address without blanks"),
    ("repository", "", "the repository: empty"),
    ("summary", "", "the summary: empty"),
    ("summary", "   ", "the summary: empty"),
    ("summary", "tab\there", "the summary: holds the control character U+0009"),
    ("summary", "x" * 201, "the summary: 201 characters, longer than the 200"),
    ("summary", " leading", "the summary: begins or ends with a blank"),
    ("summary", "bytes \udcff", "the summary: bytes \ufffd holds bytes that are not UTF-8"),
    ("maintainer", "The das developers", "the maintainer: The das developers is not a name and an address"),
    ("maintainer", "A <a@b>\n", "the maintainer: holds the control character U+000A"),
    ("version", "1.0", "the version: 1.0 is not three numbers"),
    ("name", "../das", "the project's name: the name '../das' is not lower-case letters"),
    ("binary", "/tmp/\udcffbuild", "the build directory: /tmp/\ufffdbuild holds bytes that are not UTF-8"),
    ("source", "/tmp/two\nlines", "the source directory: '/tmp/two\\nlines' holds a control character"),
]


@pytest.mark.parametrize("field, value, said", BAD, ids=["%s-%d" % (case[0], n) for n, case in enumerate(BAD)])
def test_a_bad_value_is_refused_in_a_sentence(field, value, said):
    with pytest.raises(checks.Bad) as refused:
        project(**{field: value})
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
