"""Each quoting, read back by the language's own reader: the text comes back as it went in, and
nothing in it runs."""
import json
import shutil
import subprocess

import pytest

from das_release import jsonout, quote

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
