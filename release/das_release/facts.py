"""The project's facts, cmake/project.json: each written there once, read here once and checked
here once, before anything is built; CMake reads the few that project() takes, and everything
else (the release, its packages, CI) asks this module, or the tool's `facts` command."""
import json
import os

from . import checks
from .table import TOP

PATH = os.path.join(TOP, "cmake", "project.json")
# Each fact, and how it is checked.
FIELDS = {
    "about": lambda what, value: checks.text(what, value),
    "name": lambda what, value: checks.build_name(what, value),
    "version": lambda what, value: checks.version(value, what),
    "summary": lambda what, value: checks.text(what, value, SUMMARY_LONGEST),
    "description": checks.paragraphs,
    "description_static": checks.paragraphs,
    "homepage": checks.address,
    "repository": checks.address,
    "maintainer": lambda what, value: checks.maintainer(value, what),
    "licence": lambda what, value: checks.text(what, value),
}
# The summary is a package's one line: Debian's synopsis, RPM's Summary, das.exe's description.
SUMMARY_LONGEST = 200


def read(source=None):
    """The facts of the project at source (this tool's own, if not given), checked, with what follows
    from them: the vendor and contact (the maintainer's name and address) and the releases' address."""
    path = os.path.join(source, "cmake", "project.json") if source else PATH
    try:
        with open(path, encoding="utf-8") as file:
            document = json.load(file)
    except OSError as error:
        raise checks.Bad("%s: cannot be read: %s" % (path, error.strerror)) from None
    except ValueError as error:
        raise checks.Bad("%s: not JSON: %s" % (path, error)) from None
    if not isinstance(document, dict):
        raise checks.Bad("%s: not an object of the project's facts" % path)
    missing = [field for field in FIELDS if field not in document]
    unknown = [field for field in document if field not in FIELDS]
    if missing or unknown:
        raise checks.Bad("%s: %s" % (path, "; ".join(filter(None, [
            "no fact " + ", ".join(missing) if missing else "",
            "no such fact: " + ", ".join(unknown) + " (the facts: %s)" % ", ".join(FIELDS) if unknown else ""]))))
    facts = {}
    for field, check in FIELDS.items():
        check("%s: the %s" % (path, field), document[field])
        facts[field] = document[field]
    facts["vendor"], facts["contact"] = checks.maintainer(facts["maintainer"])
    facts["releases"] = facts["homepage"].rstrip("/") + "/releases/"
    del facts["about"]
    return facts
