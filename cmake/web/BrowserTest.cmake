# The web page in headless Chromium (tests/web/browser_test.mjs), checked
# against this build's program. It needs the page built (scripts/web, or
# scripts/test, which builds it when emscripten is there), Node.js with the
# test's npm packages and Chromium; without them it is skipped.
find_program(MURAVEL_NODE node)
if(MURAVEL_NODE)
  add_test(NAME web.browser
    COMMAND ${MURAVEL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.mjs ${CMAKE_SOURCE_DIR}/build/web
            $<TARGET_FILE:muravel> ${CMAKE_SOURCE_DIR}/tests/data/screens/menu.txt)
  # One at a time with the other end-to-end tests: a browser start is heavy
  # on a machine busy with the unit tests.
  set_tests_properties(web.browser PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
