"""What went into das is read from the link map and the compiler's dependency files whatever the
build's path holds: a blank, a quote, a bracket, a $, a letter outside ASCII."""
from das_release import builtfrom

ODD = "/home/a user/das it's (2), é $x"


def test_the_headers_a_dependency_file_names_are_read_as_make_reads_them():
    escaped = ODD.replace(" ", "\\ ").replace("$", "$$")
    depfile = "CMakeFiles/das.dir/src/das.cpp.o: %s/src/das.cpp \\\n /usr/include/stdio.h \\\n %s/libc/include/stdlib.h\n" % (
        escaped, escaped)
    assert builtfrom.depfile_paths(depfile) == [ODD + "/src/das.cpp", "/usr/include/stdio.h",
                                                ODD + "/libc/include/stdlib.h"]


def test_the_archives_a_link_map_takes_members_of_are_named_whole():
    link_map = ("Archive member included to satisfy reference by file (symbol)\n\n"
                "%s/libc/lib/libc.a(printf.o)\n                              das.o (printf)\n"
                "/usr/lib/gcc/libgcc.a(_udivdi3.o) (__udivdi3)\n" % ODD)
    assert builtfrom.archive_paths(link_map) == [ODD + "/libc/lib/libc.a", "/usr/lib/gcc/libgcc.a"]
