# Initial cache of the sanitizer build tree (tests/hostile/test-sanitizers.sh):
#   cmake -S . -B build/asan -G Ninja -C tests/hostile/asan.cmake
# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer on all our code; any
# report ends the process with an error.
# -O1: quicker to build than the release flags, and quick enough to run.
set(CMAKE_BUILD_TYPE "" CACHE STRING "")
set(sanitizers "-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
