"""Text into another language, by that language's rules: each function takes the text as it is
and gives it as the language must read it to get the same text back."""
from .jsonout import quote as json  # noqa: F401  (JSON's, with the writer that uses it)


def shell(word):
    """One word of a POSIX shell (a PKGBUILD's too): nothing in it expands or splits. Always
    between single quotes (one as '\\''), so that every value of a file reads alike."""
    return "'" + word.replace("'", "'\\''") + "'"


def rpm(text):
    """Text of an RPM build file: every % doubled, so that no macro, %{...} or %(...), expands.
    A line break would end a tag's value, so a tag's value must be one line."""
    return text.replace("%", "%%")


def rpm_tag(text):
    if "\n" in text:
        raise ValueError("an RPM tag's value is one line: %r" % text)
    return rpm(text)


def rpm_file(name):
    """A name of an RPM build file's %files list, between double quotes (a blank is part of it).
    RPM's list has no escape for a quote, a backslash, a glob's characters or a control character,
    and it expands a macro twice, through %%: a name that holds one of those or a % is refused."""
    if any(character in name for character in '"\\*?[]{}%') or any(ord(character) < 32 or ord(character) == 127
                                                                   for character in name):
        raise SystemExit("%s: a staged file whose name RPM's file list cannot hold (a quote, a backslash, a %%, one of "
                         "* ? [ ] { } or a control character): name it otherwise in the install" % name)
    return '"' + name + '"'


def troff(text):
    """Text of a troff line (a manual page's): a backslash as troff's own escape for it, and a
    line that would begin with a control character (. or ') begun with a zero-width \\&."""
    lines = []
    for line in text.replace("\\", "\\e").split("\n"):
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


def troff_argument(text):
    """A macro's argument in troff: between double quotes, a quote as two."""
    return '"' + troff(text).replace('"', '""') + '"'


def rc(text):
    """A string of a Windows resource script, quotes included: a quote as two, a backslash as
    two (windres and rc take it as an escape); the script is read as UTF-8."""
    if "\n" in text:
        raise ValueError("a resource string is one line: %r" % text)
    return '"' + text.replace("\\", "\\\\").replace('"', '""') + '"'
