# The room page (src/host/web/roompage): room.html with its style sheet and
# its ES modules, copied beside index.html into MURAVEL_WEB_SITE as they
# stand. The page runs the room engine's worker (room-worker.js) and fetches
# nothing else.
file(GLOB _room_page_files CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/host/web/roompage/*.html
     ${CMAKE_SOURCE_DIR}/src/host/web/roompage/*.css
     ${CMAKE_SOURCE_DIR}/src/host/web/roompage/*.js)
set(_room_page_outputs "")
foreach(_file IN LISTS _room_page_files)
  get_filename_component(_name ${_file} NAME)
  add_custom_command(OUTPUT ${MURAVEL_WEB_SITE}/${_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_file} ${MURAVEL_WEB_SITE}/${_name}
    DEPENDS ${_file} VERBATIM)
  list(APPEND _room_page_outputs ${MURAVEL_WEB_SITE}/${_name})
endforeach()
add_custom_target(room-page ALL DEPENDS ${_room_page_outputs})
unset(_room_page_files)
unset(_room_page_outputs)
unset(_file)
unset(_name)
