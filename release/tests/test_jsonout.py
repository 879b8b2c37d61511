"""The one JSON layout of the tool's files: members in name order, an indent of two blanks, text
as it is, and what it writes reads back as the document."""
import json

import pytest

from das_release import jsonout


def test_members_in_name_order_two_blanks_an_indent_and_a_line_end():
    assert jsonout.styled({"b": [1, "x"], "a": {}}) == '{\n  "a": {},\n  "b": [\n    1,\n    "x"\n  ]\n}\n'


@pytest.mark.parametrize("text", ['é and 𝄞', 'a "quote" \\ and \x01\x7f\n', ""])
def test_a_text_reads_back_as_itself_and_stays_utf_8(text):
    written = jsonout.styled({"k": [text]})
    assert json.loads(written) == {"k": [text]}
    assert json.loads(jsonout.quote(text)) == text
    assert "\\u00e9" not in written
