# Makes the one-file page: the template with its style, the engine and the page's scripts
# inlined at their markers. Run with -P; TEMPLATE, SOURCE_DIR, ENGINE, VERSION and OUTPUT given.
cmake_minimum_required(VERSION 3.20)
file(READ ${TEMPLATE} html)

function(inline marker file)
  file(READ ${file} text)
  # A script ends at the first "</script" in it, wherever that is.
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" at)
  string(FIND "${lower}" "</style" at_style)
  if(NOT at EQUAL -1 OR NOT at_style EQUAL -1)
    message(FATAL_ERROR "${file} holds a closing tag and cannot be inlined")
  endif()
  string(FIND "${html}" "${marker}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the marker ${marker} is missing from ${TEMPLATE}")
  endif()
  string(REPLACE "${marker}" "${text}" html "${html}")
  set(html "${html}" PARENT_SCOPE)
endfunction()

string(REPLACE "@VERSION@" "${VERSION}" html "${html}")
inline("/*@STYLE@*/" ${SOURCE_DIR}/pelmorin.css)
inline("/*@ENGINE@*/" ${ENGINE})
inline("/*@API@*/" ${SOURCE_DIR}/api.js)
inline("/*@ZIP@*/" ${SOURCE_DIR}/zip.js)
inline("/*@PAGE@*/" ${SOURCE_DIR}/page.js)
file(WRITE ${OUTPUT} "${html}")
