"""A made release's Windows zip: das.exe, the README and the licence under a folder of the zip's
name, in name order, recording no owner; das.exe needs only Windows' own DLLs and the Universal C
Runtime, carries no time in its header, names the release in its version information, and answers
under Wine."""
import os
import re
import subprocess
import zipfile

import pytest

from made import ENVIRONMENT, Wrong, run, said

pytestmark = pytest.mark.release
KIND = "zip"


def das_exe(release, name):
    """The das.exe of the zip `name`, unpacked into a scratch folder of its own."""
    exe = os.path.join(release.scratch(name + ".das.exe"), "das.exe")
    with zipfile.ZipFile(release.path(name)) as archive, open(exe, "wb") as file:
        file.write(archive.read(name[:-len(".zip")] + "/das.exe"))
    return exe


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
    exe = das_exe(release, name)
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


def rc_text(text):
    """A text as a resource script writes it, read back: a quote doubled, a backslash's escape, a
    letter outside ASCII as its code in octal."""
    return re.sub(r'\\([0-7]{1,6})|\\(.)|""', lambda m: chr(int(m[1], 8)) if m[1] else m[2] if m[2] else '"', text)


def test_das_exe_s_version_information_names_the_release(release, package):
    """As windres reads it back: the version, the summary as the description, and its file name."""
    kind, name, (row,) = package
    script = run(["x86_64-w64-mingw32-windres", "-J", "coff", "-O", "rc", "-i", das_exe(release, name)],
                 what=name + ": its das.exe")
    values = {key: rc_text(value) for key, value in re.findall(r'^\s*VALUE "(\w+)", L?"(.*)"$', script, re.M)}
    said("%s: das.exe's version information" % name,
         {key: values.get(key) for key in ("FileVersion", "ProductVersion", "FileDescription", "OriginalFilename")},
         {"FileVersion": release.version, "ProductVersion": release.version,
          "FileDescription": release.facts["summary"], "OriginalFilename": "das.exe"})
    numbers = ", ".join(release.version.split(".")) + ", 0"
    said("%s: das.exe's FILEVERSION and PRODUCTVERSION" % name,
         re.findall(r"^ (FILEVERSION|PRODUCTVERSION) (.*)$", script, re.M),
         [("FILEVERSION", numbers), ("PRODUCTVERSION", numbers)])


def test_das_exe_answers_under_wine(release, package):
    """At Windows' own console a line ends in CR LF: das.exe writes its text so."""
    kind, name, (row,) = package
    folder = name[:-len(".zip")]
    scratch = release.scratch(name + ".wine")
    with zipfile.ZipFile(release.path(name)) as archive:
        archive.extractall(scratch)
    wine = {"WINEPREFIX": os.path.join(scratch, "prefix"), "WINEDEBUG": "-all"}
    os.makedirs(wine["WINEPREFIX"])
    # The services Wine starts with a new prefix outlive das.exe and inherit its output: a pipe would
    # not end until they do, so das.exe writes into a file, read once Wine is stopped. Debian's wine64
    # has no preloader: with the host's address randomization on, its heap now and then lands on
    # Windows' fixed addresses and Wine ends at once, so it is off, as in the build's own tests.
    answer = os.path.join(scratch, "answer")
    try:
        with open(answer, "wb") as output:
            done = subprocess.run(["setarch", "-R", row["runner"], os.path.join(scratch, folder, "das.exe")],
                                  input=b" -17 rest\n",
                                  stdout=output, stderr=subprocess.DEVNULL, env=dict(ENVIRONMENT, **wine), timeout=300)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(ENVIRONMENT, **wine), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    with open(answer, "rb") as output:
        said("%s: its das.exe under %s, given \" -17 rest\": what it wrote and its status" % (name, row["runner"]),
             (output.read(), done.returncode), (b"Hello, world!\r\ndas -17", 0))
