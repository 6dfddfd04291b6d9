# The PC's character set, converted at build time from the console fonts of
# the distribution (console-setup-linux). For each cell height the fonts are
# asked in order; the first is the VGA face, the others fill in the code page
# 437 symbols it lacks or draws doubtfully (a taller font is fitted to the
# cell). Every one of the 256 codes must find a glyph, or the build stops.
set(MURAVEL_CONSOLE_FONTS_DIR /usr/share/consolefonts CACHE PATH
    "Where the PSF console fonts of console-setup-linux are installed")
set(_fonts ${MURAVEL_CONSOLE_FONTS_DIR})
set(MURAVEL_FONT_8x8
    ${_fonts}/Uni2-VGA8.psf.gz ${_fonts}/Lat2-VGA8.psf.gz ${_fonts}/FullGreek-VGA8.psf.gz
    ${_fonts}/FullGreek-Fixed16.psf.gz ${_fonts}/Ethiopian-Fixed16.psf.gz)
# FullGreek-VGA14 draws a copyright sign for the superscript n, so the
# 16-line VGA face is asked before it.
set(MURAVEL_FONT_8x14
    ${_fonts}/Uni2-VGA14.psf.gz ${_fonts}/Uni2-VGA16.psf.gz ${_fonts}/FullGreek-VGA14.psf.gz
    ${_fonts}/FullGreek-Fixed14.psf.gz ${_fonts}/Ethiopian-Fixed16.psf.gz)
set(MURAVEL_FONT_8x16
    ${_fonts}/Uni2-VGA16.psf.gz ${_fonts}/FullGreek-VGA16.psf.gz ${_fonts}/Ethiopian-Fixed16.psf.gz)
foreach(font IN LISTS MURAVEL_FONT_8x8 MURAVEL_FONT_8x14 MURAVEL_FONT_8x16)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Console font ${font} not found: install console-setup-linux (scripts/install-deps)")
  endif()
endforeach()

# The converter runs on the build machine; it shares the code page table
# with the program so both agree on what each code shows. A build for
# another machine (the web build) builds it apart with the host's compiler.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(_converter_dir ${CMAKE_BINARY_DIR}/host-tools/font)
  ExternalProject_Add(muravel_font_converter_host
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tools/font
    BINARY_DIR ${_converter_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${_converter_dir}/muravel_font_converter)
  set(_converter ${_converter_dir}/muravel_font_converter)
  set(_converter_target muravel_font_converter_host ${_converter})
else()
  find_package(ZLIB REQUIRED)
  add_executable(muravel_font_converter
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/font/FontConverter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/CodePage437.cpp)
  target_include_directories(muravel_font_converter PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(muravel_font_converter PRIVATE ZLIB::ZLIB)
  set(_converter muravel_font_converter)
  set(_converter_target muravel_font_converter)
endif()

string(REPLACE ";" "," _list8x8 "${MURAVEL_FONT_8x8}")
string(REPLACE ";" "," _list8x14 "${MURAVEL_FONT_8x14}")
string(REPLACE ";" "," _list8x16 "${MURAVEL_FONT_8x16}")
set(MURAVEL_FONT_GLYPHS ${CMAKE_BINARY_DIR}/generated/platform/FontGlyphs.inc)
add_custom_command(
  OUTPUT ${MURAVEL_FONT_GLYPHS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/platform
  COMMAND ${_converter} ${MURAVEL_FONT_GLYPHS}
          kGlyphs8x8 8 ${_list8x8} kGlyphs8x14 14 ${_list8x14} kGlyphs8x16 16 ${_list8x16}
  DEPENDS ${_converter_target} ${MURAVEL_FONT_8x8} ${MURAVEL_FONT_8x14} ${MURAVEL_FONT_8x16}
  COMMENT "Converting the console fonts to the code page 437 character set"
  VERBATIM)
# Listing the generated file as a source makes every compile of the library
# wait for it.
target_sources(muravel_program PRIVATE ${MURAVEL_FONT_GLYPHS})
unset(_fonts)
unset(_converter)
unset(_converter_target)
