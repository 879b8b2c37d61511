"""A C library built here from Debian's source (musl, for a machine Debian builds none for), checked
by its content: when the build installs it, a record of what it is (libc-record.json in its prefix:
the library's SHA-256, the .dsc's name and SHA-256); a build that links one built elsewhere (a
shared tree, DAS_LIBC_SHARED) links it only where that record names the .dsc apt has now and the
library still has the digest the record gives."""
import json
import os

from .stage import sha256

RECORD = "libc-record.json"
LIBRARY = os.path.join("lib", "libc.a")


def _dsc(source_package):
    names = sorted(name for name in os.listdir(source_package) if name.endswith(".dsc")) \
        if os.path.isdir(source_package) else []
    if len(names) != 1:
        raise SystemExit("%s: no single .dsc here, to say what the C library was built from" % source_package)
    return names[0]


def record(prefix, source_package):
    """Writes the record of the library just installed into prefix from the .dsc in source_package."""
    dsc = _dsc(source_package)
    document = {"library": LIBRARY, "sha256": sha256(os.path.join(prefix, LIBRARY)), "dsc": dsc,
                "dsc_sha256": sha256(os.path.join(source_package, dsc))}
    with open(os.path.join(prefix, RECORD + ".new"), "w", encoding="utf-8") as file:
        json.dump(document, file, indent=2, sort_keys=True)
        file.write("\n")
    os.replace(os.path.join(prefix, RECORD + ".new"), os.path.join(prefix, RECORD))


def check(prefix, source_package, dsc):
    """The library in prefix is the one built from the .dsc named dsc, whose file in source_package
    is the one it was built from, and no other: else a sentence naming the file."""
    path = os.path.join(prefix, RECORD)
    try:
        with open(path, encoding="utf-8") as file:
            document = json.load(file)
        library, digest, built_from, dsc_digest = (document["library"], document["sha256"], document["dsc"],
                                                   document["dsc_sha256"])
    except OSError:
        raise SystemExit("%s: not there, so nothing says what %s was built from: build the das_libc target of that "
                         "tree (cmake --build <it> --target das_libc), or leave DAS_LIBC_SHARED empty"
                         % (path, os.path.join(prefix, LIBRARY))) from None
    except (ValueError, KeyError, TypeError):
        raise SystemExit("%s: not a record of a C library built here; build the das_libc target of that tree again"
                         % path) from None
    if built_from != dsc:
        raise SystemExit("%s: built from %s, not from %s, the source apt has now: build that tree's das_libc again"
                         % (os.path.join(prefix, LIBRARY), built_from, dsc))
    if library != LIBRARY:
        raise SystemExit("%s: names %s, not %s" % (path, library, LIBRARY))
    where = os.path.join(source_package, dsc)
    if not os.path.exists(where) or sha256(where) != dsc_digest:
        raise SystemExit("%s: not the .dsc the library was built from (SHA-256 %s, as %s says)"
                         % (where, dsc_digest, path))
    found = sha256(os.path.join(prefix, LIBRARY)) if os.path.exists(os.path.join(prefix, LIBRARY)) else "none"
    if found != digest:
        raise SystemExit("%s: its SHA-256 is %s, where %s, made when it was built from %s, says %s: it changed since; "
                         "build that tree's das_libc again, or leave DAS_LIBC_SHARED empty"
                         % (os.path.join(prefix, LIBRARY), found, path, dsc, digest))
