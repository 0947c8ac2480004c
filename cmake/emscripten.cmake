# Toolchain for the web build: Debian's emscripten, with the image libraries of
# scripts/build-web-deps.sh found under PELMORIN_WEB_DEPS.
if(NOT EMSCRIPTEN_ROOT_PATH)
  if(DEFINED ENV{EMSCRIPTEN})
    set(EMSCRIPTEN_ROOT_PATH "$ENV{EMSCRIPTEN}")
  else()
    set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
  endif()
endif()
# Configure checks run their programs on node; this emscripten's loader takes node's own fetch
# for a browser's and cannot read the program's wasm file with it.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PELMORIN_NODE node REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PELMORIN_NODE};--no-experimental-fetch")
endif()
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

# The toolchain searches its own sysroot only; our libraries' prefix is a second root.
if(PELMORIN_WEB_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${PELMORIN_WEB_DEPS}")
endif()

# emcc's JavaScript passes at link time need Debian's node modules.
set(PELMORIN_NODE_PATH /usr/share/nodejs CACHE PATH "Node.js modules emcc's link steps need")
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=${PELMORIN_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${PELMORIN_NODE_PATH})
