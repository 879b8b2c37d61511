"""The command line names what it does not know, with the usage of the command it was given to,
before anything else is said of it; --version prints das's version."""
import pytest

from das_release import cli, facts


@pytest.mark.parametrize("argv, usage, said", [
    (["--bogus"], "usage: release/das-release [-h] [--version] COMMAND", "error: no such option: --bogus"),
    (["sign", "--bogus"], "usage: release/das-release sign", "sign: error: no such option: --bogus"),
    (["aur", "--bogus=1"], "usage: release/das-release aur", "aur: error: no such option: --bogus"),
    (["debian", "bogus"], "usage: release/das-release debian", "invalid choice: 'bogus'"),
])
def test_what_the_command_line_does_not_know_is_named(capsys, argv, usage, said):
    with pytest.raises(SystemExit) as stopped:
        cli.main(argv)
    error = capsys.readouterr().err
    assert stopped.value.code == 2 and error.startswith(usage) and said in error


def test_version_prints_das_s_version(capsys):
    with pytest.raises(SystemExit) as stopped:
        cli.main(["--version"])
    assert stopped.value.code == 0 and capsys.readouterr().out == "das %s\n" % facts.read()["version"]
