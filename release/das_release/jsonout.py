"""JSON as the tool writes every file of its own (release.json, the records of what was built, the
bills, the provenance, the presets): Python's own json, in one layout, members in name order, two
blanks an indent, text as it is (UTF-8), and a line end after the document."""
import json


def styled(document):
    return json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False) + "\n"


def quote(text):
    """A JSON string, by JSON's own rules."""
    return json.dumps(text, ensure_ascii=False)
