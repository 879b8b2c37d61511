"""docs/changelog, Debian's format: the release's version and time, and the changelog as RPM's.

The newest entry is read here, by hand, as every build reads it at configure time (its version and
the manual page's date), on Arch, macOS and the BSDs too, where Debian's python3-debian is not; the
package build, on Debian, turns the whole changelog into RPM's with python3-debian's parser."""
import datetime
import email.utils
import re
import warnings

ENTRY = re.compile(r"^das \(([^)]*)\)")
TRAILER = re.compile(r"^ -- (.*>)  ([A-Z][a-z][a-z]), +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]{4}) "
                     r"([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+][0-9]{4})$")
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


class Newest:
    """The newest entry: its version, and its time as a date and as seconds since 1970."""

    def __init__(self, path):
        self.version = None
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                line = line.rstrip("\n")
                entry = ENTRY.match(line)
                if entry and self.version is None:
                    self.version = entry.group(1)
                elif line.startswith(" -- "):
                    trailer = TRAILER.match(line)
                    if not trailer or trailer.group(4) not in MONTHS:
                        raise SystemExit("%s: the newest entry ends without a date such as "
                                         '"Thu, 10 Dec 2026 12:00:00 +0000"' % path)
                    when = datetime.datetime.strptime(
                        "%s %s %s %s:%s:%s %s" % trailer.group(3, 4, 5, 6, 7, 8, 9),
                        "%d %b %Y %H:%M:%S %z")
                    self.epoch = int(when.timestamp())
                    self.date = when.strftime("%Y-%m-%d")
                    return
        raise SystemExit("%s: no entry" % path)


def entries(path):
    """The changelog's entries, newest first, each with a trailer that Debian's format takes; else a
    sentence that says what is wrong."""
    from .debsource import debian_library
    debian_changelog = debian_library("changelog")
    with open(path, encoding="utf-8") as file, warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            blocks = list(debian_changelog.Changelog(file, strict=True))
        except debian_changelog.ChangelogParseError as error:
            raise SystemExit("%s: not a changelog in Debian's format: %s" % (path, error)) from None
    if not blocks:
        raise SystemExit("%s: no entry" % path)
    return blocks


def when(path, block):
    """An entry's time, from its trailer."""
    try:
        return email.utils.parsedate_to_datetime(block.date)
    except (TypeError, ValueError):
        raise SystemExit("%s: the entry for %s ends without a date such as \"Thu, 10 Dec 2026 12:00:00 +0000\""
                         % (path, block.version)) from None


def rpm(path):
    """The changelog as an RPM %changelog, every line of each entry kept, as text (not yet quoted for
    the RPM build file):
      das (1.0.0) unstable; urgency=medium          * Thu Dec 10 2026 The das developers <...> - 1.0.0-1
        * An item, and                         ->    - An item, and
          its next line.                               its next line.
       -- The das developers <...>  Thu, 10 Dec 2026 12:00:00 +0000"""
    out = []
    for block in entries(path):
        out.append("* %s %s - %s-1\n" % (when(path, block).strftime("%a %b %d %Y"), block.author, block.version))
        for line in block.changes():
            if line.startswith("  * "):
                out.append("- " + line[4:] + "\n")
            elif line.startswith("    "):
                out.append("  " + line[4:] + "\n")
            elif line.strip():
                # Any other line of the entry's (a "[ Name ]" heading, a line of its own): kept, indented,
                # so that it cannot begin another entry.
                out.append("  " + line.strip() + "\n")
        out.append("\n")
    return "".join(out)
