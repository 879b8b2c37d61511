"""The RPM of a build whose row says rpm, named as Fedora names its packages, with the Debian
package's words: rpmbuild -bb from an RPM build file whose %install copies in the build's install
of the components program and rpm (the page compressed, the licence under /usr/share/licenses) and
whose %files lists it. Every text in the build file is quoted for RPM: no macro in it expands."""
import os
import shutil
import tempfile

from .. import changelog, quote, stage
from ..programs import run

WHAT = "The RPMs"
PROGRAMS = {"rpmbuild": "rpm"}

BUILD_FILE = """\
Name:           {name}
Version:        {version}
Release:        1
Summary:        {summary}
License:        {licence}
URL:            {homepage}
Vendor:         {vendor}
Packager:       {maintainer}
{provides}{autoreq}
# Every time the release's, no build host, build-id links or debug package of this machine, and
# none of the distribution's strip or compression of the staged files.
%define _buildhost das.example.org
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define debug_package %{{nil}}
%define __os_install_post %{{nil}}

%description
{about}

%install
cp -a {staged} %{{buildroot}}/

%files -f {files}

%changelog
{changelog}
"""


def file_name(row, version):
    return "das-%s-1.%s.rpm" % (version, row["rpm"])


def bundled(record):
    """What das carries of other packages' code, as Fedora says it: bundled(name) = upstream version."""
    return sorted("bundled(%s) = %s" % (library["name"], library["version"]) for library in record["embedded"])


def make(build, out):
    release = build.release
    work = os.path.join(build.work, "rpm")
    staged = os.path.join(work, "root")
    stage.stage(build, staged, "/usr", ("program", "rpm"))
    # What it holds, as the install staged it: every file, a licence marked as one, and the
    # directories of das's own (named das), which no other package owns.
    listed = []
    for entry in stage.entries(staged):
        if not os.path.isdir(os.path.join(staged, entry)) or os.path.islink(os.path.join(staged, entry)):
            listed.append(("%license " if entry.startswith("usr/share/licenses/") else "") + quote.rpm_file("/" + entry))
        elif os.path.basename(entry) == "das":
            listed.append("%dir " + quote.rpm_file("/" + entry))
    # rpmbuild takes no blank in the path of its top directory or its file list (it splits it into
    # two): those are made in a temporary directory of their own, wherever the build tree is.
    top = tempfile.mkdtemp(prefix="das-rpm.", dir=work_directory())
    try:
        files = os.path.join(top, "files")
        with open(files, "w", encoding="utf-8") as file:
            file.write("".join(line + "\n" for line in listed))
        summary = release["summary"]
        text = BUILD_FILE.format(
            name=quote.rpm_tag(release["name"]), version=quote.rpm_tag(release["version"]),
            # RPM's summary begins with a capital.
            summary=quote.rpm_tag(summary[:1].upper() + summary[1:]), licence=quote.rpm_tag(release["licence"]),
            homepage=quote.rpm_tag(release["homepage"]), vendor=quote.rpm_tag(release["vendor"]),
            provides="".join("Provides:       %s\n" % quote.rpm_tag(line) for line in bundled(build.record)),
            # A static das needs no run-time linker, though rpm's scan would say it does.
            autoreq="AutoReq:        no\n" if build.static else "",
            maintainer=quote.rpm_tag(release["maintainer"]), about=quote.rpm(build.description),
            staged=quote.rpm(quote.shell(staged + "/.")), files=quote.rpm(files),
            changelog=quote.rpm(changelog.rpm(os.path.join(build.source, "docs", "changelog"))))
        with open(os.path.join(top, "das.rpm-build"), "w", encoding="utf-8") as file:
            file.write(text)
        machine = build.row["rpm"]
        run(["rpmbuild", "-bb", "--quiet", "--target", machine, "--define", "_topdir " + quote.rpm(os.path.join(top, "top")),
             os.path.join(top, "das.rpm-build")], build.epoch)
        shutil.copyfile(os.path.join(top, "top", "RPMS", machine, file_name(build.row, release["version"])), out)
    finally:
        shutil.rmtree(top)


def work_directory():
    """The directory of rpmbuild's scratch files; refused, naming the character, where its path holds
    one that rpmbuild cannot take."""
    directory = tempfile.gettempdir()
    odd = [character for character in directory if character.isspace() or character in "\"'%"]
    if odd:
        raise SystemExit("%s: the temporary directory (TMPDIR) holds %r, which rpmbuild cannot take in a path: "
                         "set TMPDIR to a directory without it" % (directory, odd[0]))
    return directory
