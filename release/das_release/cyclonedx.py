"""A package's software bill of materials, a CycloneDX 1.5 JSON document. It names das as the
release says it (name, version, summary, home page, licence, and the maintainer as its supplier),
with the package's SHA-256, each library whose code a das in the package carries, with its version,
licence and the source package of its code, and the toolchain that built it. Nothing in it varies
but with its inputs: its one time is the release's, and its serial number is derived from the
package's checksum."""
import os
import time
import uuid

from . import jsonout
from .stage import sha256


def purl_escape(value):
    """A package URL's version or qualifier: only letters, digits and . - _ ~ stay as they are."""
    keep = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~-"
    return "".join(chr(byte) if byte in keep else "%%%02X" % byte for byte in value.encode("utf-8"))


def purl(record, name, version, architecture):
    """A Debian package's URL, in the namespace of the distribution that built it."""
    return "pkg:deb/%s/%s@%s?arch=%s&distro=%s" % (record["distribution_id"], name, purl_escape(version),
                                                  architecture, record["distribution"])


def licences(licence):
    """A licence, by its SPDX identifier where it has one, else as an SPDX expression."""
    if " " in licence:
        return [{"expression": licence}]
    return [{"license": {"id": licence}}]


def properties(*pairs):
    return [{"name": name, "value": value} for name, value in pairs]


def bill(release, package, records, epoch):
    """The bill of the package (a path), whose das were built as the records (built-from) say."""
    digest = sha256(package)
    name = os.path.basename(package)
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "%s/%s#%s" % (release["homepage"], name, digest))
    components, tools, depends, platforms, seen = [], [], [], [], set()
    for record in records:
        platforms.append(record["platform"])
        for library in record["embedded"]:
            reference = "%s/%s" % (record["platform"], library["name"])
            depends.append(reference)
            component = {"type": "library", "bom-ref": reference, "name": library["name"],
                         "version": library["version"], "licenses": licences(library["licence"])}
            if library["cpe"]:
                component["cpe"] = "cpe:2.3:a:%s:%s:*:*:*:*:*:*:*" % (library["cpe"], library["version"])
            # The code's own source package, which security trackers know it by, not a cross package.
            component["purl"] = purl(record, library["origin"], library["origin_version"], "source")
            component["properties"] = properties(
                ("das:platform", record["platform"]), ("das:archives", library["archives"]),
                ("debian:package", "%s %s %s" % (library["binary"], library["binary_version"], library["architecture"])),
                ("debian:source", "%s %s" % (library["source"], library["source_version"])),
                ("debian:built-using", "%s %s" % (library["origin"], library["origin_version"])))
            if library.get("linked"):
                # Built here: each archive linked, by its SHA-256.
                component["properties"] += properties(("das:linked", library["linked"]))
            components.append(component)
        for tool in record["toolchain"]:
            key = (tool["binary"], tool["architecture"], tool["path"])
            if key in seen:
                continue
            seen.add(key)
            application = {"type": "application", "name": tool["binary"], "description": tool["role"]}
            if tool["binary_version"]:
                application["version"] = tool["binary_version"]
            if tool.get("sha256"):
                # A source package built here: its .dsc.
                application["hashes"] = [{"alg": "SHA-256", "content": tool["sha256"]}]
            if tool["source"]:
                # Of a package.
                application["purl"] = purl(record, tool["binary"], tool["binary_version"], tool["architecture"])
                application["properties"] = properties(
                    ("debian:package", "%s %s %s" % (tool["binary"], tool["binary_version"], tool["architecture"])),
                    ("debian:source", "%s %s" % (tool["source"], tool["source_version"])))
            else:
                # Of no package: where it was.
                application["properties"] = properties(("das:path", tool["path"]))
            tools.append(application)
    das = {"type": "application", "bom-ref": release["name"], "name": release["name"],
           "supplier": {"name": release["vendor"], "contact": [{"email": release["contact"]}]},
           "licenses": [{"license": {"id": release["licence"]}}], "version": release["version"],
           "description": release["summary"], "hashes": [{"alg": "SHA-256", "content": digest}],
           "externalReferences": [{"type": "website", "url": release["homepage"]},
                                  {"type": "distribution", "url": name}],
           "properties": properties(("das:platform", " ".join(platforms)))}
    return {"$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json", "bomFormat": "CycloneDX",
            "specVersion": "1.5", "version": 1, "serialNumber": "urn:uuid:%s" % serial,
            "metadata": {"timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
                         "tools": {"components": tools}, "component": das},
            "components": components, "dependencies": [{"ref": release["name"], "dependsOn": depends}]}


def write(release, package, records, epoch):
    """Writes <package>.cdx.json beside the package."""
    with open(package + ".cdx.json", "w", encoding="utf-8") as file:
        file.write(jsonout.styled(bill(release, package, records, epoch)))
