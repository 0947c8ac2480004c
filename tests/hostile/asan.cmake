# Initial cache of the sanitizer build tree (tests/hostile/test-sanitizers.sh):
#   cmake -S . -B build/asan -G Ninja -C tests/hostile/asan.cmake
# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer on all our code; any
# report ends the process with an error.
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(sanitizers "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
