# Runs the layer check on a tree holding deliberate bad includes and wants
# every one of them named, and the allowed includes beside them not:
#   cmake -DCHECKER=<CheckLayers.cmake> -DROOT=<fixture tree> -P CheckLayersTest.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${ROOT} -P "${CHECKER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree with bad includes:\n${text}")
endif()
set(expected
  "model/Plot.h includes graph/Canvas.h: model/ may use numbers"
  "graph/Axis.h includes shell/RoomSettings.h: graph/ may use numbers, platform, textui"
  "platform/Screen.h includes textui/DirectText.h: platform/ may use numbers"
  "numbers/Format.h includes platform/Pc.h: numbers/ may use nothing else"
  "shell/Menu.h includes <curses.h>: only host/ may use"
  "model/Table.h includes <SDL2/SDL.h>: only host/ may use"
  "printjob/Page.h includes <png.h>: only image/ and host/ may use libpng"
  "image/Vector.h includes <cairo.h>: only plot/ may use Cairo and Pango"
  "plot/Legend.h includes host/cli/RoomCommand.h: plot/ may use numbers, room"
  "plot/Axis.h includes <cairo.h>: in plot/ only the renderer (Cairo*) may"
  "gadgets/Thing.h: the folder gadgets/ has no place among the layers")
foreach(line IN LISTS expected)
  string(FIND "${text}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "The layer check did not report \"${line}\":\n${text}")
  endif()
endforeach()
# The good includes in the same files must pass unremarked.
foreach(file IN ITEMS "host/Frontend.h" "shell/Curve.h" "graph/Canvas.h" "image/Encoder.h" "plot/CairoRender.h")
  string(FIND "${text}" "${file} includes" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "The layer check reported an allowed include of ${file}:\n${text}")
  endif()
endforeach()
message(STATUS "The layer check named every bad include")
