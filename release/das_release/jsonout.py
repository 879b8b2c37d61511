"""JSON as the release writes it: CMake's own layout (jsoncpp's styled writer, members in name
order, two blanks an indent), so that a bill or a record reads the same whichever tool wrote it;
and the same on one line, for the provenance. Every text is escaped by JSON's rules here, and
only here."""

RIGHT_MARGIN = 74


def quote(text):
    """A JSON string: quotes, backslashes and control characters escaped, and every character
    outside ASCII as \\u escapes (a pair of them beyond the Basic Multilingual Plane)."""
    out = ['"']
    for character in text:
        code = ord(character)
        if character == '"':
            out.append('\\"')
        elif character == "\\":
            out.append("\\\\")
        elif character in "\b\f\n\r\t":
            out.append({"\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t"}[character])
        elif code < 0x20:
            out.append("\\u%04x" % code)
        elif code < 0x80:
            out.append(character)
        elif code < 0x10000:
            out.append("\\u%04x" % code)
        else:
            code -= 0x10000
            out.append("\\u%04x\\u%04x" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
    out.append('"')
    return "".join(out)


def _scalar(value):
    if value is None:
        return "null"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, str):
        return quote(value)
    raise TypeError("not a JSON value: %r" % (value,))


class _Writer:
    def __init__(self):
        self.out = []
        self.indent = ""
        self.indented = True

    def newline(self):
        self.out.append("\n" + self.indent)

    def with_indent(self, text):
        if not self.indented:
            self.newline()
        self.out.append(text)
        self.indented = False

    def value(self, value):
        if isinstance(value, dict):
            if not value:
                self.out.append("{}")
                return
            self.with_indent("{")
            self.indent += "  "
            names = sorted(value)
            for i, name in enumerate(names):
                self.with_indent(quote(name))
                self.out.append(" : ")
                self.value(value[name])
                if i + 1 < len(names):
                    self.out.append(",")
            self.indent = self.indent[:-2]
            self.with_indent("}")
        elif isinstance(value, list):
            self.array(value)
        else:
            self.out.append(_scalar(value))

    def array(self, value):
        if not value:
            self.out.append("[]")
            return
        multiline = len(value) * 3 >= RIGHT_MARGIN or any(
            isinstance(item, (dict, list)) and item for item in value)
        items = []
        if not multiline:
            items = [_inline(item) for item in value]
            multiline = 4 + (len(value) - 1) * 2 + sum(len(item) for item in items) >= RIGHT_MARGIN
        if multiline:
            self.with_indent("[")
            self.indent += "  "
            for i, item in enumerate(value):
                if items:
                    self.with_indent(items[i])
                else:
                    if not self.indented:
                        self.newline()
                    self.indented = True
                    self.value(item)
                    self.indented = False
                if i + 1 < len(value):
                    self.out.append(",")
            self.indent = self.indent[:-2]
            self.with_indent("]")
        else:
            self.out.append("[ " + ", ".join(items) + " ]")


def _inline(value):
    """An item of an array short enough for one line: a scalar, or an empty array or object."""
    if isinstance(value, dict):
        return "{}"
    if isinstance(value, list):
        return "[]"
    return _scalar(value)


def styled(value):
    """The document, laid out as CMake lays it out, with a line break at its end."""
    writer = _Writer()
    writer.value(value)
    return "".join(writer.out) + "\n"


def one_line(value):
    """The document on one line, with a line break at its end: the styled layout without its line
    breaks and indents (no string holds a line break, which JSON escapes)."""
    text = styled(value)[:-1]
    return "".join(part.lstrip(" ") if i else part for i, part in enumerate(text.split("\n"))) + "\n"
