# Initial cache of the fuzz targets' coverage tree (scripts/fuzz-coverage.sh):
#   cmake -S . -B build/fuzz-coverage -G Ninja -C tests/fuzz/coverage.cmake
# clang's source-based coverage on all our code; the targets replay the files they are given.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE Debug CACHE STRING "")
set(coverage "-fprofile-instr-generate -fcoverage-mapping")
set(CMAKE_C_FLAGS "${coverage}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${coverage}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fprofile-instr-generate" CACHE STRING "")
