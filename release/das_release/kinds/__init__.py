"""The kinds of package, a module each, by the name the table of builds gives it. A kind that holds
one build's das has file_name(row, version) and make(build, out); one that holds several builds'
(the image) has make_all(release, builds, out) instead. Each writes its package from the builds'
staged installs, by its format's own tool."""
import importlib


def kind(name):
    return importlib.import_module("." + name, __name__)
