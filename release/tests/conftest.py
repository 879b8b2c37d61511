"""Two suites in one place. Without --release: the tool's own tests, quick (those that need apt's
lists are marked apt, those that configure CMake with something missing or wrong configure, and those
that sign a small release with keys of their own signing: each runs only when asked for, with -m apt,
-m configure or -m signing). With --release DIR: the checks of the release made in DIR, and nothing
else (but the one that installs das from it on this machine, marked install, which runs with -m
install)."""
import os
import sys

import pytest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def pytest_addoption(parser):
    parser.addoption("--release", metavar="DIR",
                     help="check the release made in DIR (the folder of SHA256SUMS), and run nothing else")


def pytest_configure(config):
    config.addinivalue_line("markers", "release: a check of a made release, run with --release DIR")
    config.addinivalue_line("markers", "apt: needs apt's package lists, seconds a call; run with -m apt")
    config.addinivalue_line("markers", "configure: configures CMake, as root, seconds a case; run with -m configure")
    config.addinivalue_line("markers", "install: installs das from a made release on this machine, as root, and "
                            "removes it; run with --release DIR -m install")
    config.addinivalue_line("markers", "signing: signs a small release with keys made for it (a minisign key with a "
                            "password takes seconds); run with -m signing")
    if not config.option.markexpr:
        config.option.markexpr = "release and not install" if config.getoption("--release") else \
            "not release and not apt and not configure and not signing"


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(items):
    """A test of the signed release below is one of signing."""
    for item in items:
        if "signed" in getattr(item, "fixturenames", ()):
            item.add_marker(pytest.mark.signing)


def made_release(config):
    """The release that --release names, read once; a folder that holds none stops the run in a
    sentence."""
    import made
    try:
        return made.release_of(config.getoption("--release"))
    except made.Wrong as wrong:
        raise pytest.UsageError(str(wrong)) from None


@pytest.fixture(scope="session")
def release(request):
    if not request.config.getoption("--release"):
        pytest.skip("a check of a made release: give --release DIR")
    yield made_release(request.config)
    made_release(request.config).close()


def pytest_generate_tests(metafunc):
    """A check that takes `package` runs for each package of the release of its kind (the module's
    KIND), the table's rows that went into it beside it."""
    if "package" not in metafunc.fixturenames:
        return
    kind = getattr(metafunc.module, "KIND", None)
    packages = []
    if metafunc.config.getoption("--release"):
        packages = [package for package in made_release(metafunc.config).packages() if kind in (None, package[0])]
    metafunc.parametrize("package", packages, ids=[package[1] for package in packages])


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A made release that is wrong says so in its sentence alone, not in the check's code."""
    outcome = yield
    report = outcome.get_result()
    if call.excinfo is not None and call.excinfo.typename == "Wrong":
        report.longrepr = str(call.excinfo.value)


@pytest.fixture(scope="session")
def signed(tmp_path_factory):
    """A small release signed as the releasing page shows, with keys made for these tests alone."""
    import signed as signing
    made = signing.Signed(str(tmp_path_factory.mktemp("signed")))
    yield made
    made.close()
