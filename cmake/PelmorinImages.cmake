# pelmorin_add_images(): pictures converted into C sources and headers by the firmware's own build.
#
#   pelmorin_add_images(<target> SOURCES <image>... [FORMAT <format>] [SIZE <width>x<height>|source]
#                       [LVGL 8|9] [FRAMES] [COMPRESS rle|lz4] [OPTIONS <pelmorin-cli option>...])
#
# Each image becomes <name>.c and <name>.h (name: the image's file name without its extension) in
# ${CMAKE_CURRENT_BINARY_DIR}/pelmorin/<target>, made by pelmorin-cli --c-array --c-header at build
# time and again only when the image or the converter changes. The sources are added to <target>
# and the folder is put on its include path, so `#include "logo.h"` gives `logo`, LOGO_WIDTH,
# LOGO_HEIGHT and LOGO_FORMAT (and LOGO_STRIDE for the named formats). FORMAT is one of
# pelmorin-cli --format's: 16 (the default), 18, rgb565, rgb444, rgb332, rgb666, rgb888, argb8888,
# argb8565, rgb565a8, mono, gray2, gray4, gray8.
#
# SIZE (pelmorin-cli --size) is the size every image must have, such as 48x48, or source: each
# image at its own size (icons of several sizes). Nothing is scaled; without SIZE the size is
# 120x32, the converter's default.
#
# LVGL 9 or LVGL 8 (pelmorin-cli --lvgl) makes each image an LVGL image: <name>.c holds its pixels
# and a descriptor named <name> (lv_image_dsc_t; 8: lv_img_dsc_t), which <name>.h declares with
# LV_IMAGE_DECLARE (8: LV_IMG_DECLARE). LVGL needs a FORMAT that version draws (rgb565, argb8888,
# ...: pelmorin-cli --help), and <target> needs LVGL on its include path: both files include
# "lvgl.h" where LV_LVGL_H_INCLUDE_SIMPLE is defined, else "lvgl/lvgl.h".
#
# FRAMES (pelmorin-cli --frames) converts every frame of an animated GIF: <name> holds them all, and
# <name>.h defines <NAME>_FRAMES and <NAME>_FRAME_SIZE and declares <name>_DELAYS_MS[], each frame's
# delay in milliseconds; with LVGL each frame is a descriptor <name>_000, <name>_001, ..., and <name>
# is the array of pointers to them. Other images are one frame.
#
# COMPRESS rle or lz4 (pelmorin-cli --compress) stores each image's data as one compressed block.
# With LVGL 9 the descriptor's data is the block, which LVGL decodes itself (LV_USE_RLE or
# LV_USE_LZ4). Without LVGL, <name> is the block's bytes and <name>.h defines <NAME>_SIZE (the
# bytes it decompresses to) and <NAME>_COMPRESSED_SIZE; the function then also adds the decoder
# (pelmorin-cli --write-decoder) to <target>, so that
#   pelmorin_decode(name, NAME_COMPRESSED_SIZE, buffer, NAME_SIZE, unit)
# restores the data (`#include "pelmorin_decode.h"`). Not with FRAMES or LVGL 8.
#
# The converter always runs on the build machine, never a program built for the target:
#   1. PELMORIN_CLI, when set (a cache variable: -DPELMORIN_CLI=/usr/bin/pelmorin-cli);
#   2. else Pelmorin::pelmorin-cli: the installed package's program when it was built for this
#      machine, or the one built in this tree (add_subdirectory of Pelmorin) when not cross-compiling;
#   3. else a pelmorin-cli found on the build machine's PATH, kept in PELMORIN_CLI.

if(CMAKE_VERSION VERSION_LESS 3.20)
  message(FATAL_ERROR "Pelmorin's CMake functions need CMake 3.20 or later")
endif()

# Functions keep the policies in force where they are defined: depfile paths are then read the
# same way whatever the calling project's cmake_minimum_required says.
cmake_policy(PUSH)
cmake_policy(SET CMP0116 NEW)

# "SYSTEM/PROCESSOR" with the processor named one way: Windows says AMD64 where others say x86_64.
function(_pelmorin_system out system processor)
  string(TOLOWER "${processor}" processor)
  if(processor STREQUAL "amd64")
    set(processor x86_64)
  elseif(processor STREQUAL "arm64")
    set(processor aarch64)
  endif()
  set(${out} "${system}/${processor}" PARENT_SCOPE)
endfunction()

# The converter's command and what the conversions depend on, as described above.
function(_pelmorin_converter out_command out_depends)
  if(PELMORIN_CLI)
    if(NOT EXISTS "${PELMORIN_CLI}" OR IS_DIRECTORY "${PELMORIN_CLI}")
      message(FATAL_ERROR "pelmorin_add_images: PELMORIN_CLI is '${PELMORIN_CLI}', which is no program")
    endif()
    set(${out_command} "${PELMORIN_CLI}" PARENT_SCOPE)
    set(${out_depends} "${PELMORIN_CLI}" PARENT_SCOPE)
    return()
  endif()

  if(TARGET Pelmorin::pelmorin-cli)
    get_target_property(imported Pelmorin::pelmorin-cli IMPORTED)
    if(imported)
      # An installed package can hold another machine's program (a Windows build in a mingw
      # sysroot, say): it says which system it was built for.
      get_target_property(built_for Pelmorin::pelmorin-cli PELMORIN_SYSTEM)
      get_target_property(location Pelmorin::pelmorin-cli IMPORTED_LOCATION)
      string(REPLACE "/" ";" built_for "${built_for}")
      list(APPEND built_for "" "")
      list(GET built_for 0 system)
      list(GET built_for 1 processor)
      _pelmorin_system(package "${system}" "${processor}")
      _pelmorin_system(host "${CMAKE_HOST_SYSTEM_NAME}" "${CMAKE_HOST_SYSTEM_PROCESSOR}")
      if(package STREQUAL host AND EXISTS "${location}")
        set(${out_command} "${location}" PARENT_SCOPE)
        set(${out_depends} "${location}" PARENT_SCOPE)
        return()
      endif()
    elseif(NOT CMAKE_CROSSCOMPILING)
      # Built in this tree for this machine: built before the conversions, which rerun when it changes.
      get_target_property(real Pelmorin::pelmorin-cli ALIASED_TARGET)
      if(NOT real)
        set(real Pelmorin::pelmorin-cli)
      endif()
      set(${out_command} "$<TARGET_FILE:${real}>" PARENT_SCOPE)
      set(${out_depends} "${real}" PARENT_SCOPE)
      return()
    endif()
  endif()

  # Only the build machine's own programs: never the target's sysroot.
  find_program(PELMORIN_CLI NAMES pelmorin-cli NO_CMAKE_FIND_ROOT_PATH
               DOC "pelmorin-cli of the build machine, run by pelmorin_add_images")
  if(NOT PELMORIN_CLI)
    message(FATAL_ERROR
      "pelmorin_add_images: no pelmorin-cli that runs on this build machine was found. Install "
      "Pelmorin here, or give one with -DPELMORIN_CLI=/path/to/pelmorin-cli (when cross-compiling "
      "from a Pelmorin source tree, build that tree for the build machine first).")
  endif()
  set(${out_command} "${PELMORIN_CLI}" PARENT_SCOPE)
  set(${out_depends} "${PELMORIN_CLI}" PARENT_SCOPE)
endfunction()

function(pelmorin_add_images target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FRAMES" "FORMAT;SIZE;LVGL;COMPRESS" "SOURCES;OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pelmorin_add_images: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "pelmorin_add_images: '${target}' is no target")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(aliased ${target} ALIASED_TARGET)
  get_target_property(imported ${target} IMPORTED)
  if(type STREQUAL "INTERFACE_LIBRARY" OR aliased OR imported)
    message(FATAL_ERROR "pelmorin_add_images: '${target}' must be a target that compiles sources, made in this project")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    # Generated sources belong to the directory whose targets use them.
    message(FATAL_ERROR "pelmorin_add_images: call it in the directory that made '${target}' (${target_dir})")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "pelmorin_add_images: no SOURCES given")
  endif()
  set(format_option)
  if(DEFINED arg_FORMAT)
    # pelmorin-cli --format's names, checked when the project is configured rather than at build time.
    set(formats 16 18 rgb565 rgb444 rgb332 rgb666 rgb888 argb8888 argb8565 rgb565a8 mono gray2 gray4 gray8)
    if(NOT arg_FORMAT IN_LIST formats)
      list(JOIN formats ", " names)
      message(FATAL_ERROR "pelmorin_add_images: FORMAT must be one of ${names}, not '${arg_FORMAT}'")
    endif()
    set(format_option --format ${arg_FORMAT})
  endif()
  set(size_option)
  if(DEFINED arg_SIZE OR "SIZE" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(NOT arg_SIZE MATCHES "^(source|[1-9][0-9]*[xX][1-9][0-9]*)$")
      message(FATAL_ERROR "pelmorin_add_images: SIZE must be WIDTHxHEIGHT (such as 48x48) or source, not '${arg_SIZE}'")
    endif()
    # OPTIONS --size, as before SIZE was there, still works alone.
    if(arg_OPTIONS MATCHES "(^|;)--size(=|;|$)")
      message(FATAL_ERROR "pelmorin_add_images: the size is given twice, as SIZE and in OPTIONS: give SIZE only")
    endif()
    set(size_option --size ${arg_SIZE})
  endif()
  set(lvgl_option)
  if(DEFINED arg_LVGL OR "LVGL" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(NOT arg_LVGL MATCHES "^[89]$")
      message(FATAL_ERROR "pelmorin_add_images: LVGL must be 8 or 9, not '${arg_LVGL}'")
    endif()
    # The default format, 16, is the dialog's and no LVGL colour format.
    if(NOT DEFINED arg_FORMAT)
      message(FATAL_ERROR "pelmorin_add_images: LVGL ${arg_LVGL} needs a FORMAT (rgb565, argb8888, ...)")
    endif()
    set(lvgl_option --lvgl ${arg_LVGL})
  endif()
  set(frames_option)
  if(arg_FRAMES)
    set(frames_option --frames)
  endif()
  set(compress_option)
  if(DEFINED arg_COMPRESS OR "COMPRESS" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(NOT arg_COMPRESS MATCHES "^(rle|lz4)$")
      message(FATAL_ERROR "pelmorin_add_images: COMPRESS must be rle or lz4, not '${arg_COMPRESS}'")
    endif()
    if(arg_FRAMES)
      message(FATAL_ERROR "pelmorin_add_images: COMPRESS compresses one image: not with FRAMES")
    endif()
    if(arg_LVGL STREQUAL "8")
      message(FATAL_ERROR "pelmorin_add_images: LVGL 8.3 has no compressed images: COMPRESS with LVGL 9, or without LVGL")
    endif()
    set(compress_option --compress ${arg_COMPRESS})
  endif()
  # Options the function gives itself, per image; anything else in OPTIONS is passed on.
  set(own "^(-f|--format|--lvgl|--frames|--compress|--write-decoder|--c-array|--c-header|--c-name|--depfile|--out-dir|--ext|--preview|--preview-scale|-h|--help|-V|--version)(=.*)?$")
  foreach(option IN LISTS arg_OPTIONS)
    if(option MATCHES "${own}" OR option MATCHES "^-f.")
      message(FATAL_ERROR "pelmorin_add_images: ${option} is set by the function itself (use FORMAT for the format, LVGL for an LVGL image, COMPRESS for compression, FRAMES for every frame)")
    endif()
  endforeach()

  _pelmorin_converter(converter converter_depends)

  # A depfile where the generator reads one; the image is named in DEPENDS anyway.
  set(use_depfile OFF)
  if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles"
     OR (CMAKE_GENERATOR MATCHES "^(Xcode|Visual Studio 1[6-9])" AND NOT CMAKE_VERSION VERSION_LESS 3.21))
    set(use_depfile ON)
  endif()

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/pelmorin/${target}")
  # Make, unlike Ninja, does not create the folders of a command's outputs.
  file(MAKE_DIRECTORY "${out_dir}")
  get_target_property(names ${target} PELMORIN_IMAGE_NAMES)
  if(NOT names)
    set(names)
  endif()
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(image "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(name "${image}" NAME_WLE)
    if(name STREQUAL "")
      message(FATAL_ERROR "pelmorin_add_images: '${source}' gives no file name to use")
    endif()
    # The array and its files are named after the image, so two images of one name would collide.
    string(TOLOWER "${name}" key)
    if(key IN_LIST names)
      message(FATAL_ERROR "pelmorin_add_images: '${target}' already has an image named '${name}'")
    endif()
    list(APPEND names "${key}")

    set(c_file "${out_dir}/${name}.c")
    set(h_file "${out_dir}/${name}.h")
    set(depfile_option)
    set(depfile_argument)
    if(use_depfile)
      set(depfile_option --depfile "${out_dir}/${name}.d")
      set(depfile_argument DEPFILE "${out_dir}/${name}.d")
    endif()
    file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${image}")
    add_custom_command(
      OUTPUT "${c_file}" "${h_file}"
      COMMAND "${converter}" ${format_option} ${size_option} ${lvgl_option} ${frames_option} ${compress_option} ${arg_OPTIONS} --c-array --c-header "${h_file}" ${depfile_option}
              -- "${image}" "${c_file}"
      DEPENDS "${image}" ${converter_depends}
      ${depfile_argument}
      COMMENT "Converting image ${shown}"
      VERBATIM)
    target_sources(${target} PRIVATE "${c_file}" "${h_file}")
  endforeach()
  set_property(TARGET ${target} PROPERTY PELMORIN_IMAGE_NAMES "${names}")
  # Blocks without LVGL are decoded by the firmware: the decoder once for the target.
  get_target_property(has_decoder ${target} PELMORIN_DECODER)
  if(compress_option AND NOT lvgl_option AND NOT has_decoder)
    add_custom_command(
      OUTPUT "${out_dir}/pelmorin_decode.c" "${out_dir}/pelmorin_decode.h"
      COMMAND "${converter}" --write-decoder "${out_dir}"
      DEPENDS ${converter_depends}
      COMMENT "Writing the decoder of compressed images for ${target}"
      VERBATIM)
    target_sources(${target} PRIVATE "${out_dir}/pelmorin_decode.c" "${out_dir}/pelmorin_decode.h")
    set_property(TARGET ${target} PROPERTY PELMORIN_DECODER ON)
  endif()
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${out_dir}>")
endfunction()

cmake_policy(POP)
