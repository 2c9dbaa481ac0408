# The fuzz build's own copies of libraries (scripts/build-library LIBRARY
# fuzz): the host's clang with AddressSanitizer and libFuzzer's coverage, so
# that the fuzzer sees into the library and the sanitizer checks it.  Not
# UndefinedBehaviorSanitizer: lcms2 2.14's fixed-point helpers overflow signed
# integers on hostile values (_cmsFromFixedDomain), which wraps on every
# processor we build for but would end every run that reaches them.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(vemlo_fuzz_flags "-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer -g")
set(CMAKE_C_FLAGS_INIT "${vemlo_fuzz_flags}")
set(CMAKE_CXX_FLAGS_INIT "${vemlo_fuzz_flags}")
