"""A made release's Windows zip: das.exe, the README and the licence under a folder of the zip's
name, in name order, recording no owner; das.exe needs only Windows' own DLLs and the Universal C
Runtime, and carries no time in its header."""
import os
import re
import zipfile

import pytest

from made import Wrong, run, said

pytestmark = pytest.mark.release
KIND = "zip"


def test_its_files_and_das_exe(release, package):
    kind, name, (row,) = package
    folder = name[:-len(".zip")]
    with zipfile.ZipFile(release.path(name)) as archive:
        names = archive.namelist()
        said("%s: its members, in name order" % name, names, sorted(names))
        said("%s: its members" % name, sorted(names),
             sorted("%s/%s" % (folder, file) for file in ("das.exe", "README.md", "LICENSE")))
        for info in archive.infolist():
            # No extra field: no uid, gid or Unix time of the builder's.
            said("%s: %s's extra field" % (name, info.filename), info.extra, b"")
        exe = os.path.join(release.scratch(name), "das.exe")
        with open(exe, "wb") as file:
            file.write(archive.read(folder + "/das.exe"))
    header = run(["x86_64-w64-mingw32-objdump", "-p", exe], what=name)
    stamp = re.search(r"^Time/Date\s+(.*)$", header, re.M)
    said("%s: das.exe's Time/Date" % name, stamp and stamp.group(1), "Thu Jan  1 00:00:00 1970")
    dlls = re.findall(r"^\s*DLL Name: (.*)$", header, re.M)
    # The system's own DLLs and the Universal C Runtime only, not msvcrt; ADVAPI32 gives the stack
    # protector its random canary.
    others = [dll for dll in dlls if not re.fullmatch(r"(KERNEL32|ADVAPI32|api-ms-win-crt-[a-z0-9-]+)\.dll", dll, re.I)]
    if others:
        raise Wrong("%s: das.exe imports %s, which Windows 10 does not ship, or the legacy msvcrt"
                    % (name, ", ".join(others)))
