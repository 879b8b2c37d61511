"""The files a build writes from templates of the source, each text quoted for the language of the
file: the manual page (troff) and das.exe's resource script."""
import os
import re

from . import quote


def fill(template, values):
    """The template's every @NAME@ as the value given for it, already quoted; a name it has no value
    for stops it."""
    def value(found):
        if found.group(1) not in values:
            raise SystemExit("%s: no value for @%s@" % (template, found.group(1)))
        return values[found.group(1)]
    with open(template, encoding="utf-8") as file:
        return re.sub(r"@([A-Za-z_]+)@", value, file.read())


def write(path, text):
    """Written only where it changes, so that what depends on it is not made again for nothing."""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as file:
            if file.read() == text:
                return
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def manual(source, binary, details, date):
    write(os.path.join(binary, "das.1"), fill(os.path.join(source, "docs", "das.1.in"), {
        "DATE": date, "VERSION": quote.troff_argument("das " + details["version"]),
        "SUMMARY": quote.troff(details["summary"])}))


def resources(source, binary, details, manifest):
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as file:
        copyright = next((line.rstrip("\n") for line in file if line.startswith("Copyright ")), "")
    numbers = (details["version"].split(".") + ["0", "0", "0"])[:3]
    write(os.path.join(binary, "das.rc"), fill(os.path.join(source, "src", "das.rc.in"), {
        "NUMBERS": ",".join(str(int(number)) for number in numbers),
        "SUMMARY": quote.rc(details["summary"]), "VERSION": quote.rc(details["version"]),
        "VENDOR": quote.rc(details["vendor"]),
        "COPYRIGHT": quote.rc(copyright), "MANIFEST": quote.rc(manifest)}))
