# The web page in headless Chromium and Firefox (tests/web/browser_test.mjs),
# checked against this build's program. It needs the page built (scripts/web,
# or scripts/test), Node.js with the test's npm packages and the browser;
# without them it is skipped.
find_program(MURAVEL_NODE node)
if(MURAVEL_NODE)
  # The room page's own reading of lengths against the program's (no browser).
  add_test(NAME web.room-lengths
    COMMAND ${MURAVEL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/room_lengths.mjs $<TARGET_FILE:muravel>)
  # The order the room page draws at while something moves, for a table of draw times.
  add_test(NAME web.room-moving-order COMMAND ${MURAVEL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/room_moving_order.mjs)
  foreach(browser IN ITEMS chromium firefox-esr)
    add_test(NAME web.${browser}
      COMMAND ${MURAVEL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.mjs ${CMAKE_SOURCE_DIR}/build/web
              $<TARGET_FILE:muravel> ${CMAKE_SOURCE_DIR}/tests/data/screens/menu.txt /usr/bin/${browser})
    # One at a time with the other end-to-end tests: a browser start is
    # heavy on a machine busy with the unit tests.
    set_tests_properties(web.${browser} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
    # The room page: its fields, drags, keys, room files and searches.
    add_test(NAME web-room-page.${browser}
      COMMAND ${MURAVEL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/room_test.mjs ${CMAKE_SOURCE_DIR}/build/web
              $<TARGET_FILE:muravel> /usr/bin/${browser})
    set_tests_properties(web-room-page.${browser} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
  endforeach()
endif()
