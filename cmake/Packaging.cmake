# What a Linux install holds besides the tool and its manual page (documentation, licence,
# changelog, the web page), and the .deb that CPack makes of it (scripts/package.sh).
if(WIN32 OR EMSCRIPTEN)
  return()
endif()

set(PELMORIN_PACKAGE_CONTACT "The Pelmorin authors <pelmorin@example.org>" CACHE STRING
  "Maintainer of the .deb, as Debian writes it: NAME <ADDRESS>")
set(packaging ${CMAKE_CURRENT_LIST_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# Debian's copyright file (machine-readable format): copyright.in's stanzas with the full texts
# of licenses/ (and LICENSE) as their License fields, where copyright.in has @LICENSE_name@.
# A text that changes configures again, so the package never carries an old one.
function(pelmorin_dep5_text variable file)
  file(READ ${file} text)
  # Field lines: no trailing blanks, an empty line as " ." and each line indented by one space.
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${variable} "${text}" PARENT_SCOPE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE PELMORIN_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" PELMORIN_COPYRIGHT "${PELMORIN_COPYRIGHT}")
pelmorin_dep5_text(LICENSE_pelmorin ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${packaging}/copyright.in copyright)
string(REGEX MATCHALL "@LICENSE_[A-Za-z0-9_]+@" markers "${copyright}")
list(REMOVE_DUPLICATES markers)
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^@(LICENSE_(.*))@$" "\\1" variable "${marker}")
  if(NOT DEFINED ${variable})
    string(REGEX REPLACE "^@LICENSE_(.*)@$" "\\1" name "${marker}")
    string(REPLACE "_" "-" name "${name}")
    if(NOT EXISTS ${packaging}/licenses/${name}.txt)
      message(FATAL_ERROR "copyright.in asks for ${marker}, and ${packaging}/licenses/${name}.txt is missing")
    endif()
    pelmorin_dep5_text(${variable} ${packaging}/licenses/${name}.txt)
  endif()
endforeach()
configure_file(${packaging}/copyright.in ${generated}/copyright @ONLY)

# The changelog names this version; its date honours SOURCE_DATE_EPOCH for reproducible packages.
string(TIMESTAMP PELMORIN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND gzip -9nkf ${generated}/changelog
  DEPENDS ${generated}/changelog VERBATIM)
add_custom_target(pelmorin_changelog ALL DEPENDS ${generated}/changelog.gz)

set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmorin)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${generated}/copyright ${generated}/changelog.gz
  DESTINATION ${docdir})
# The web page, when the web tree beside this one has made it (scripts/package.sh builds it first).
set(PELMORIN_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/bin/pelmorin.html CACHE FILEPATH
  "The web page the install takes along, if it exists")
install(FILES ${PELMORIN_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/pelmorin OPTIONAL)
install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME pelmorin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PELMORIN_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts small images into raw pixel files for colour displays")
# One string (CMake would join several with semicolons); lines within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "pelmorin-cli turns a 120 x 32 image (24-bit BMP, GIF, JPEG or PNG)
into the raw pixel file of a small colour display: 16-bit 5-6-5 words or
18-bit 6-6-6 values in 32-bit words, the bottom image row first. For build
pipelines it also converts whole folders, writes C arrays and previews, and
takes other sizes and byte orders.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from what the executable really links: nothing when it is static.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
