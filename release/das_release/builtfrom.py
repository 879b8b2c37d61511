"""What went into a build's das, read from its link map, the compiler's dependency files and this
machine's package database, as a record (built-from-<config>.json) that the packages' fields, the
bills of materials and the provenance read:

  platform, distribution_id, distribution   the image platform of das; the build machine's
                                             distribution (debian) and with its version (debian-12)
  embedded   a library each: name, version, licence, cpe, binary (its package) and binary_version,
             architecture, source and source_version (its source package), origin and
             origin_version (the source package of its code), archives (those das took code from)
  toolchain  a package, or a file of no package, each: binary (the package, or the file's name),
             binary_version (or what the file's --version says), architecture, source,
             source_version, role (what it did), path (a file of no package's); and sha256, the
             .dsc's, for a source package built here

A static das carries code of every library archive the linker took a member from (the C library,
libgcc, MinGW-w64's runtime): each is named by the package that holds it, that package's source
package, the source package the code really comes from (a cross package, such as
libc6-dev-arm64-cross from cross-toolchain-base, only repackages glibc: its own Built-Using says
which glibc), and what it is upstream. The start files every program has are not counted. Every
archive das takes code from must belong to a package, or to a C library that the build made from a
Debian source package, where Debian has none for the machine: that library's files are named by
the source package (binary and source alike, of architecture "source", as Debian names a source
package)."""
import glob
import os
import re
import subprocess

from . import debsource, jsonout
from .programs import environment, said
from .stage import sha256

GCC = "gcc-[0-9]+|gcc-[0-9]+-cross|gcc-[0-9]+-cross-ports|gcc-mingw-w64"
GCC_LICENCE = "GPL-3.0-or-later WITH GCC-exception-3.1"
# MinGW-w64's runtime (mingw-w64-crt), of which das.exe takes the start-up code and printf with its
# number conversion (gdtoa), is under the ZPL 2.1 but for the start-up code, in the public domain,
# and gdtoa, under Lucent's permissive notice; SPDX lists neither of the two (Debian's copyright
# file, in mingw-w64-common, names them public-domain and Lucent).
MINGW_LICENCE = "ZPL-2.1 AND LicenseRef-mingw-w64-public-domain AND LicenseRef-gdtoa-Lucent"
# What an archive is upstream, by the source package it comes from and its name: source package,
# archive, name, SPDX licence, CPE vendor:product (or none), the source package of the code itself.
UPSTREAMS = [
    ("glibc|cross-toolchain-base", r"lib(c|c_nonshared|m|mvec)(-[0-9.]+)?\.a", "glibc", "LGPL-2.1-or-later",
     "gnu:glibc", "glibc"),
    ("musl", r"libc\.a", "musl", "MIT", "musl-libc:musl", "musl"),
    (GCC, r"libgcc(_eh)?\.a", "libgcc", GCC_LICENCE, "gnu:gcc", "gcc-[0-9]+"),
    (GCC, r"lib(stdc|sup)c\+\+\.a", "libstdc++", GCC_LICENCE, "gnu:gcc", "gcc-[0-9]+"),
    (GCC, r"libssp(_nonshared)?\.a", "libssp", GCC_LICENCE, "gnu:gcc", "gcc-[0-9]+"),
    ("mingw-w64", r"lib[a-z0-9_]+\.a", "mingw-w64", MINGW_LICENCE, "", "mingw-w64"),
]
FIELDS = ("binary", "binary_version", "architecture", "source", "source_version", "built_using")


def _unique(items):
    return list(dict.fromkeys(items))


def owners(paths):
    """The package that holds each of the paths, as the package database says: {path: package, with
    its architecture where dpkg gives one}; a path of no package, or of several, is left out."""
    owner = {}
    for line in said(["dpkg-query", "--search"] + paths).splitlines():
        found = re.match(r"^([^ ,:]+(:[a-z0-9]+)?)[^ ]*: (/.*)$", line)
        if found:
            owner[found.group(3)] = found.group(1)
    return owner


def installed(packages):
    """The FIELDS of each package, installed, named as owners() names it: {name: {field: value}}."""
    shown = subprocess.run(
        ["dpkg-query", "--show", "--showformat=${binary:Package}\t${Package}\t${Version}\t${Architecture}\t"
         "${source:Package}\t${source:Version}\t${Built-Using}\n"] + packages,
        stdout=subprocess.PIPE, env=environment(), universal_newlines=True)
    if shown.returncode:
        raise SystemExit("dpkg-query --show %s: %d" % (" ".join(packages), shown.returncode))
    found = {}
    for line in shown.stdout.replace(";", "").splitlines():
        values = line.split("\t")
        found[values[0]] = dict(zip(FIELDS, values[1:] + [""] * len(FIELDS)))
    return found


def distribution(os_release):
    values = {}
    with open(os_release, encoding="utf-8") as lines:
        for line in lines:
            found = re.match(r'^(ID|VERSION_ID)="?([^"]*)"?$', line.rstrip("\n"))
            if found and found.group(1) not in values:
                values[found.group(1)] = found.group(2)
    parts = [values[key] for key in ("ID", "VERSION_ID") if key in values]
    return parts[0], "-".join(parts)


def built_here(prefix, source_package):
    """The package-like fields of a library installed into prefix, built here from the Debian source
    package whose .dsc is in the directory source_package."""
    dscs = glob.glob(os.path.join(source_package, "*.dsc"))
    if len(dscs) != 1:
        raise SystemExit("%s: no single .dsc here, to say what %s was built from" % (source_package, prefix))
    with open(dscs[0], encoding="utf-8") as file:
        fields = debsource.control(file.read())
    name, version = fields["Source"], fields["Version"]
    return {"binary": name, "binary_version": version, "architecture": "source", "source": name,
            "source_version": version, "built_using": "", "sha256": sha256(dscs[0]),
            "dsc": os.path.basename(dscs[0])}


def archive_paths(link_map):
    """The archives a link map names members of: each one's path, up to the bracket of its member's
    name (the path may hold a bracket itself)."""
    return _unique(m[1:-1] for m in re.findall(r"\n/[^\n]*\.a\(", "\n" + link_map))


def depfile_paths(text):
    """The files a compiler's dependency file names, as make reads it: a blank or a # escaped by a
    backslash is part of a name, $$ is a $, a backslash at a line's end continues it; the target
    (the name before the first colon that ends a word) is left out."""
    names, name = [], ""
    text = text.replace("\\\n", " ")
    at = 0
    while at < len(text):
        character = text[at]
        if character == "\\" and text[at + 1:at + 2] in (" ", "#", "\\"):
            name += text[at + 1]
            at += 2
            continue
        if character == "$" and text[at + 1:at + 2] == "$":
            name += "$"
            at += 2
            continue
        if character in " \t\n":
            if name:
                names.append(name)
            name = ""
        else:
            name += character
        at += 1
    if name:
        names.append(name)
    return [name for name in names if not name.endswith(":")]


def record(link_map, compiler, linker, cmake, platform, depfiles=(), os_release="/etc/os-release",
           prefix=None, source_package=None):
    with open(link_map, encoding="utf-8", errors="surrogateescape") as file:
        text = "\n" + file.read()
    members = archive_paths(text)
    inputs = _unique(m[len("\nLOAD "):] for m in re.findall(r"\nLOAD /[^\n]*", text))
    headers = []
    for depfile in depfiles:
        if os.path.exists(depfile):
            with open(depfile, encoding="utf-8", errors="surrogateescape") as file:
                headers += [path for path in depfile_paths(file.read()) if path.startswith("/")]
    headers = _unique(headers)
    parts = []
    for query in ("-print-prog-name=cc1plus", "-print-prog-name=collect2", "-print-file-name=liblto_plugin.so"):
        part = said([compiler, query]).strip()
        if os.path.isabs(part) and os.path.exists(part):
            parts.append(part)

    # Each file, as the package database knows it: where its links lead (the file that holds the
    # bytes, not a link to it that another package makes), or the path as written.
    files = members + inputs + parts + headers + [compiler, linker, cmake]
    candidates, real = {}, {}
    for file in files:
        real[file] = os.path.realpath(file)
        candidates[file] = [real[file], os.path.normpath(file)]
    paths = _unique(path for file in files for path in candidates[file])
    owner = owners(paths)
    package = {}
    for file in files:
        for candidate in candidates[file]:
            if candidate in owner:
                package[file] = owner[candidate]
                break
    known = {}
    if prefix:
        here = built_here(prefix, source_package)
        key = "%s:source" % here["binary"]
        known[key] = here
        top = os.path.realpath(prefix) + os.sep
        for file in files:
            if real[file].startswith(top):
                package[file] = key
    # A header of no package is the project's own, or of a compiler installed by hand: not named.
    headers = [header for header in headers if header in package]
    for archive in members:
        if archive not in package:
            raise SystemExit("%s: no package of this machine holds it, so what das took from it cannot be named"
                             % archive)
    packages = _unique(package[file] for file in files if file in package and package[file] not in known)
    if packages:
        known.update(installed(packages))

    distribution_id, distribution_name = distribution(os_release)
    document = {"platform": platform, "distribution_id": distribution_id, "distribution": distribution_name,
                "embedded": [], "toolchain": []}

    # Embedded: for each package whose archives gave members, what each of those archives is upstream.
    entries, archives, linked = [], [], {}
    for archive in members:
        fields = known.get(package[archive], dict.fromkeys(FIELDS, ""))
        archive_name = os.path.basename(archive)
        for source_regex, archive_regex, name, licence, cpe, origin_regex in UPSTREAMS:
            if re.fullmatch("(%s)" % source_regex, fields["source"]) and re.fullmatch(archive_regex, archive_name):
                break
        else:
            raise SystemExit("das takes code from %s (Debian source package %s), which the release tool's "
                             "builtfrom.py cannot name upstream: add it to its table" % (archive, fields["source"]))
        # Upstream's version: the Debian version without its epoch, revision or repack suffix.
        version = re.sub(r"[-+~].*$", "", re.sub(r"^[0-9]+:", "", fields["binary_version"]))
        # The source package of the code itself: the package's own, or the one its Built-Using names.
        origin, origin_version = fields["source"], fields["source_version"]
        if not re.fullmatch("(%s)" % origin_regex, origin):
            for used in fields["built_using"].split(", "):
                found = re.fullmatch(r"(%s) \(= ([^)]+)\)" % origin_regex, used)
                if found:
                    origin, origin_version = found.group(1), found.groups()[-1]
                    break
        entry = {"name": name, "version": version, "licence": licence, "cpe": cpe, "binary": fields["binary"],
                 "binary_version": fields["binary_version"], "architecture": fields["architecture"],
                 "source": fields["source"], "source_version": fields["source_version"], "origin": origin,
                 "origin_version": origin_version}
        if entry not in entries:
            entries.append(entry)
            archives.append([])
        archives[entries.index(entry)].append(archive_name)
        if fields.get("dsc"):
            # Built here: what went in, by the digest of the archive linked, not the one it should be.
            linked.setdefault(entries.index(entry), []).append("%s %s" % (archive_name, sha256(real[archive])))
    for number, (entry, names) in enumerate(zip(entries, archives)):
        entry["archives"] = " ".join(sorted(names))
        if number in linked:
            entry["linked"] = ", ".join(sorted(linked[number]))
        document["embedded"].append(entry)

    # The toolchain: what each package did, by the files of it this build used; a file that no
    # package holds is named by its path, and a program of them by what its --version says.
    tools, tool = [], {}
    for file in [compiler] + parts + [linker, cmake] + inputs + headers:
        file_name = os.path.basename(real[file])
        if file in package:
            key = package[file]
            tool.setdefault(key, dict(known.get(key, dict.fromkeys(FIELDS, ""))))
        else:
            key = real[file]
            tool.setdefault(key, dict(dict.fromkeys(FIELDS, ""), binary=file_name, path=real[file]))
        entry = tool[key]
        if key not in tools:
            tools.append(key)
        if file in (compiler, linker, cmake):
            entry["role"] = ("compiler: " if file == compiler else "linker: " if file == linker
                             else "build system: ") + file_name
            if file not in package:
                versions = re.findall(r"[0-9]+(?:\.[0-9]+)+", said([real[file], "--version"]))
                entry["binary_version"] = versions[0] if versions else ""
        elif file in headers:
            entry["headers"] = entry.get("headers", 0) + 1
        elif file in parts:
            entry.setdefault("parts", []).append(file_name)
        elif file_name not in entry.setdefault("read", []):
            entry["read"].append(file_name)
    for key in tools:
        entry = tool[key]
        if "role" not in entry:
            roles = []
            if entry.get("parts"):
                roles.append("compiler's programs: " + " ".join(entry["parts"]))
            if entry.get("dsc"):
                roles.append("built here from " + entry["dsc"])
            if entry.get("read"):
                roles.append("link inputs: " + " ".join(entry["read"]))
            if "headers" in entry:
                roles.append("headers: %d" % entry["headers"])
            entry["role"] = "; ".join(roles)
        document["toolchain"].append({field: entry.get(field, "") for field in (
            "binary", "binary_version", "architecture", "source", "source_version", "role", "path")})
        if entry.get("sha256"):
            document["toolchain"][-1]["sha256"] = entry["sha256"]
    return document


def write(out, **arguments):
    text = jsonout.styled(record(**arguments))
    with open(out, "w", encoding="utf-8") as file:
        file.write(text)
