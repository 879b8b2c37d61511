"""docs/changelog, Debian's format: the release's version and time, and the changelog as RPM's."""
import datetime
import re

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


def rpm(path):
    """The changelog as an RPM %changelog, every line of each entry kept, as text (not yet quoted for
    the RPM build file):
      das (1.0.0) unstable; urgency=medium          * Thu Dec 10 2026 The das developers <...> - 1.0.0-1
        * An item, and                         ->    - An item, and
          its next line.                               its next line.
       -- The das developers <...>  Thu, 10 Dec 2026 12:00:00 +0000"""
    out, items, version = [], [], None
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            entry = ENTRY.match(line)
            if entry:
                version = entry.group(1)
            elif line.startswith("  * "):
                items.append("- " + line[4:])
            elif line.startswith("    "):
                items.append("  " + line[4:])
            elif line.startswith("  ") and line.strip():
                # Any other line of the entry's (a "[ Name ]" heading, a line of its own): kept, indented,
                # so that it cannot begin another entry.
                items.append("  " + line.strip())
            else:
                trailer = re.match(r"^ -- (.*>)  ([A-Z][a-z][a-z]), +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ", line)
                if trailer:
                    who, day, date, month, year = trailer.groups()
                    out.append("* %s %s %s %s %s - %s-1\n" % (day, month, date, year, who, version))
                    out.extend(item + "\n" for item in items)
                    out.append("\n")
                    items = []
    return "".join(out)
