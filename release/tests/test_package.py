"""The packages' directory is replaced whole, and only where it holds nothing but a release's files."""
import pytest

from das_release import package

RECORD = {"files": ["das_1_amd64.deb", "das_1_amd64.deb.cdx.json", "das-1.tar.gz", "das-1.provenance.json"]}


@pytest.mark.parametrize("names", [
    None, [], ["das_1_amd64.deb", "SHA256SUMS"],
    ["das-1.tar.gz", "das-1.tar.gz.asc", "SHA256SUMS.asc", "SHA256SUMS.minisig", "das-release-key.asc", "das-release.pub"]])
def test_a_release_s_own_directory_may_be_replaced(tmp_path, names):
    packages = tmp_path / "packages"
    if names is not None:
        packages.mkdir()
        for name in names:
            (packages / name).write_text(name)
    package.ours(RECORD, str(packages))


@pytest.mark.parametrize("name", ["notes.txt", "das_1_amd64.deb.old", "notes.txt.asc"])
def test_a_directory_with_files_of_someone_else_s_is_not(tmp_path, name):
    (tmp_path / name).write_text("mine")
    with pytest.raises(SystemExit, match="holds files that no release writes \\(%s\\)" % name.replace(".", "\\.")):
        package.ours(RECORD, str(tmp_path))
