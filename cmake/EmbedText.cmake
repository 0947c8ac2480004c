# Makes a C++ source that holds files' bytes, for an executable to write them out again byte for
# byte: each file is a char array (no string literal, whose length compilers limit), and FUNCTION
# gives their names and text in the order given. Run with -P at build time; DIR (the files'
# folder), NAMES (their names, separated by commas), HEADER (the declaring header, as included),
# FUNCTION and OUTPUT given.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" names "${NAMES}")

set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  set(body "")
  # 16 bytes a line.
  foreach(line_start RANGE 0 ${digits} 32)
    if(line_start LESS digits)
      string(SUBSTRING "${hex}" ${line_start} 32 line)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
      string(APPEND body "    ${line}\n")
    endif()
  endforeach()
  math(EXPR bytes "${digits} / 2")
  # An array may not be empty; the size given with it says how much of it is the file.
  if(bytes EQUAL 0)
    set(body "    0\n")
  endif()
  string(APPEND arrays "// ${name}\nconst unsigned char kFile${index}[] = {\n${body}};\n")
  string(APPEND entries "        EmittedFile{\"${name}\", std::string_view(reinterpret_cast<const char*>(kFile${index}), ${bytes})},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(text "// Made by cmake/EmbedText.cmake from ${DIR}: do not edit.
#include \"${HEADER}\"

namespace {
${arrays}} // namespace

const std::array<EmittedFile, ${index}>& ${FUNCTION}()
{
    static const std::array<EmittedFile, ${index}> files = {
${entries}    };
    return files;
}
")
# Written only when it changes, so that nothing else is built again.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
