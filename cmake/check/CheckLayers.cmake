# The layers of the program, checked from the includes of every file:
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] -P CheckLayers.cmake
# Each folder under ROOT may include its own headers and those of the folders
# listed for it below, all of them lower down; nothing else. The program's
# folders may not include the terminal or window libraries either, which
# belong to the host, nor libpng, which only the PNG encoder (image/) and the
# host use. A folder that is not listed fails the check, so a new
# folder has to be given its place. Every file breaking a rule is named, then
# the check fails; with STAMP the file is touched when all is well.

# Lowest first; each folder with the folders it may use.
set(layer_order numbers platform textui graph printer model room shell printjob image host)
set(may_use_numbers "")
set(may_use_platform numbers)
set(may_use_textui numbers platform)
set(may_use_graph numbers platform textui)
set(may_use_printer numbers platform textui)
set(may_use_model numbers)
set(may_use_room numbers model)
set(may_use_shell numbers platform textui graph printer model)
set(may_use_printjob numbers)
set(may_use_image numbers platform)
set(may_use_host numbers platform textui graph printer model room shell printjob image)

# System headers only the host may include, and those of libpng.
set(host_only_headers "^(n?curses[a-z]*\\.h|ncursesw?/|term\\.h|SDL2?/|SDL[_a-z]*\\.h|sixel\\.h|CLI/)")
set(png_headers "^(png\\.h|pngconf\\.h|libpng[0-9]*/)")

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckLayers: give -DROOT=<source tree>")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp" "${ROOT}/*.inc")
list(SORT files)
set(problems "")
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(folder STREQUAL file)
    list(APPEND problems "${file}: a file outside the subsystem folders")
    continue()
  endif()
  list(FIND layer_order "${folder}" rank)
  if(rank LESS 0)
    list(APPEND problems "${file}: the folder ${folder}/ has no place among the layers (cmake/check/CheckLayers.cmake)")
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      if(NOT header MATCHES "/")
        continue()  # beside the including file
      endif()
      string(REGEX MATCH "^[^/]+" used "${header}")
      if(used STREQUAL folder)
        continue()
      endif()
      list(FIND layer_order "${used}" used_rank)
      if(used_rank LESS 0)
        continue()  # not a folder of the program (generated files, tests)
      endif()
      list(FIND may_use_${folder} "${used}" allowed)
      if(allowed LESS 0)
        string(REPLACE ";" ", " uses "${may_use_${folder}}")
        if(uses STREQUAL "")
          set(uses "nothing else")
        endif()
        list(APPEND problems "${file} includes ${header}: ${folder}/ may use ${uses}")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      if(NOT folder STREQUAL "host" AND header MATCHES "${host_only_headers}")
        list(APPEND problems "${file} includes <${header}>: only host/ may use a terminal or window library")
      elseif(NOT folder MATCHES "^(host|image)$" AND header MATCHES "${png_headers}")
        list(APPEND problems "${file} includes <${header}>: only image/ and host/ may use libpng")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listing "${problems}")
  message(FATAL_ERROR "Includes that break the layers (${count}):\n  ${listing}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
