"""The checks of every value the release takes from the project and the table of builds, made once,
where it enters (at configure time, before anything is built): each refuses a bad value with a
sentence that names it, what is wrong, and what it must be.

A text that goes into a package is UTF-8, holds no control, format or separator character (a line
break, a carriage return, a tab: none of the packages' languages carries them all; a direction
override, which shows it as something else), and is not empty; an address is
one that every package format takes as it is; a build's name becomes a directory and a preset's
name, so it is lower-case letters, digits and '-'."""
import json
import re
import unicodedata


class Bad(SystemExit):
    """A value refused, in a sentence."""


# What no one-line text holds: controls (C0, DEL, C1), format characters (the bidirectional
# overrides and isolates, which make a summary display as something else) and the line and
# paragraph separators.
UNPRINTED = ("Cc", "Cf", "Zl", "Zp")


def text(what, value, longest=None):
    """A one-line text: UTF-8, no control character, not empty, no blank at either end."""
    if not isinstance(value, str):
        raise Bad("%s: %s is not a text" % (what, json.dumps(value)))
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise Bad("%s: %s holds bytes that are not UTF-8; give it in UTF-8"
                  % (what, value.encode("utf-8", "surrogateescape").decode("utf-8", "replace"))) from None
    if not value.strip():
        raise Bad("%s: empty; every package needs it" % what)
    controls = sorted({"U+%04X" % ord(c) for c in value if unicodedata.category(c) in UNPRINTED})
    if controls:
        raise Bad("%s: holds the control character%s %s (a line break, a carriage return, a tab, a direction "
                  "override or the like), which the packages cannot carry or would show as something else; make it "
                  "one line of printable text: %r" % (what, "s" if len(controls) > 1 else "", ", ".join(controls), value))
    if value != value.strip():
        raise Bad("%s: begins or ends with a blank: %r" % (what, value))
    if longest and len(value) > longest:
        raise Bad("%s: %d characters, longer than the %d that a package's one-line summary and das.exe's version "
                  "information take" % (what, len(value), longest))
    return value


# https://, a host, and a path of anything but blanks: the form a .deb's Homepage, an RPM's URL (which
# ends at a blank), a PKGBUILD's url and source (quoted) and an image's label all take as it is.
ADDRESS = re.compile(r"https://[^\s/?#]+(/[^\s]*)?")


def address(what, value):
    text(what, value)
    if not ADDRESS.fullmatch(value):
        raise Bad("%s: %s is not an https:// address without blanks, which every package takes as it is"
                  % (what, value))
    return value


def maintainer(value, what="the maintainer"):
    """A name and an address, as Debian's Maintainer field and RPM's Packager say them."""
    text(what, value)
    found = re.fullmatch(r"([^<>]+) <([^<>@\s]+@[^<>@\s]+)>", value)
    if not found:
        raise Bad('%s: %s is not a name and an address, such as "The das developers <das@example.org>"'
                  % (what, value))
    return found.group(1), found.group(2)


def version(value, what="the version"):
    text(what, value)
    if not re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", value):
        raise Bad("%s: %s is not three numbers, such as 1.0.0, as every package and das.exe's version "
                  "information take it" % (what, value))
    return value


def paragraphs(what, value):
    """A long description: lines of text, none empty, none begun with '.' (a .deb's description
    takes such a line as a paragraph break, and there is no way to write it)."""
    if not isinstance(value, str):
        raise Bad("%s: %s is not a text" % (what, json.dumps(value)))
    for line in value.split("\n"):
        text(what, line)
        if line.startswith("."):
            raise Bad("%s: the line %r begins with '.', which a Debian package's description cannot carry"
                      % (what, line))
    return value


def path(what, value):
    """A path the build's steps are given: UTF-8 and no control character (a blank is fine)."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise Bad("%s: %s holds bytes that are not UTF-8, which the manual page, the packages' records and "
                  "rpmbuild cannot name: build where the path is UTF-8"
                  % (what, value.encode("utf-8", "surrogateescape").decode("utf-8", "replace"))) from None
    if any(unicodedata.category(c) == "Cc" for c in value):
        raise Bad("%s: %r holds a control character, which CMake's and rpmbuild's files cannot take: build "
                  "somewhere else" % (what, value))
    return value


NAME = re.compile(r"[a-z0-9]+(-[a-z0-9]+)*")


def build_name(where, value):
    if not isinstance(value, str) or not NAME.fullmatch(value):
        raise Bad("%s: the name %r is not lower-case letters, digits and '-' (it names a directory and presets)"
                  % (where, value))
    return value
