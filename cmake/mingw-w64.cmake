# Toolchain file for cross-building the Windows executables with Debian's mingw-w64 (x86_64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELMORIN_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix thread model gives the full C++ thread library; -static keeps winpthread inside the .exe.
set(CMAKE_C_COMPILER ${PELMORIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELMORIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELMORIN_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${PELMORIN_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PELMORIN_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# Look for libraries and headers only in the mingw tree and in the prefixes given
# (the statically built image libraries); programs still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PELMORIN_MINGW_TRIPLET})
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives only: a found libz.dll.a would make the program need zlib1.dll beside it.
# The Windows platform module resets the suffixes after this file, so they are set again
# at the end of every project() call.
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-static-libs.cmake)
