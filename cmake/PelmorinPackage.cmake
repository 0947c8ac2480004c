# The CMake package: Pelmorin::pelmorin-cli and pelmorin_add_images() for projects that use this
# source tree (add_subdirectory) or an installed Pelmorin (find_package).
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

include(${CMAKE_CURRENT_LIST_DIR}/PelmorinImages.cmake)
if(TARGET pelmorin-cli AND NOT TARGET Pelmorin::pelmorin-cli)
  add_executable(Pelmorin::pelmorin-cli ALIAS pelmorin-cli)
endif()

# Under share/, not the multiarch lib/: a firmware build's find_package looks there whatever
# architecture it compiles for, and the package holds no library.
set(PELMORIN_PACKAGE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/Pelmorin)
set(PELMORIN_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PelmorinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/PelmorinConfig.cmake
  INSTALL_DESTINATION ${PELMORIN_PACKAGE_DIR}
  PATH_VARS PELMORIN_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/PelmorinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
  # A firmware's pointers are often 4 bytes while the converter's are 8: the program runs all the same.
  ARCH_INDEPENDENT)
install(FILES
    ${PROJECT_BINARY_DIR}/package/PelmorinConfig.cmake
    ${PROJECT_BINARY_DIR}/package/PelmorinConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/PelmorinImages.cmake
  DESTINATION ${PELMORIN_PACKAGE_DIR}
  COMPONENT Development)
