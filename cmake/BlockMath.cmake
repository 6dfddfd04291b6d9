# The vector forms of the C library's functions, and the test that compares
# them with the library on every one of the 2^32 floats, are built optimised
# in every build type: unoptimised, the vector code alone would make that
# check take many minutes.
set_source_files_properties(src/model/BlockMath.cpp tests/model/BlockMathTest.cpp PROPERTIES COMPILE_OPTIONS "-O2")
