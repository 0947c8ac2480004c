# Initial cache of the fuzzing build tree (scripts/fuzz.sh):
#   cmake -S . -B build/fuzz -G Ninja -C tests/fuzz/fuzz.cmake
# clang with libFuzzer's coverage, AddressSanitizer and UndefinedBehaviorSanitizer on all our code.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(PELMORIN_FUZZ ON CACHE BOOL "")
set(sanitizers "-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
