"""The writer lays a document out as CMake does, so that a record reads the same whoever wrote it."""
from das_release import jsonout


def test_objects_in_name_order_short_arrays_on_one_line():
    assert jsonout.styled({"b": [1, "x"], "a": {}, "c": []}) == \
        '{\n  "a" : {},\n  "b" : [ 1, "x" ],\n  "c" : []\n}\n'


def test_an_array_of_objects_or_a_long_one_takes_a_line_each():
    assert jsonout.styled({"a": [{"k": 1}]}) == '{\n  "a" : \n  [\n    {\n      "k" : 1\n    }\n  ]\n}\n'
    long = ["x" * 40, "y" * 40]
    assert jsonout.styled(long) == '[\n  "%s",\n  "%s"\n]\n' % tuple(long)


def test_escapes_as_cmake_does():
    assert jsonout.quote('é\x01\x7f"\\\n') == '"\\u00e9\\u0001\x7f\\"\\\\\\n"'
    assert jsonout.quote("𝄞") == '"\\ud834\\udd1e"'


def test_one_line():
    assert jsonout.one_line({"a": [{"b": "c d"}], "e": [1, 2]}) == '{"a" : [{"b" : "c d"}],"e" : [ 1, 2 ]}\n'
