# The web build (web/kiln-js: WebAssembly on WebGL2) beside the native one: built into
# build/web by scripts/build-web with its own configure, and its browser tests under CTest. The
# sanitizer build leaves it out, so that one CI pass builds and runs it once.
if(KILN_SANITIZE)
  return()
endif()
find_program(KILN_EMXX em++)
set(KILN_WEB_BUILD_DIR ${CMAKE_BINARY_DIR}/web)
if(KILN_EMXX)
  add_custom_target(kiln_web ALL
    # A build of its own, not a part of the outer make's job count.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            KILN_WEB_BUILD_DIR=${KILN_WEB_BUILD_DIR} ${PROJECT_SOURCE_DIR}/scripts/build-web
    COMMENT "Building the web build (kiln.js, kiln.wasm) in ${KILN_WEB_BUILD_DIR}" USES_TERMINAL)
  # The web build's demo builds the editor's page too: after the native build's own, which
  # installs the page's npm packages, so that two installs never run at once.
  if(KILN_BUILD_EDITOR AND TARGET kiln_serve)
    add_dependencies(kiln_web kiln_serve)
  endif()
else()
  message(STATUS "emscripten (em++) is missing: the web build and its tests are skipped; scripts/bootstrap installs it")
endif()

if(NOT KILN_BUILD_TESTS)
  return()
endif()
find_program(KILN_NODE node)
if(NOT KILN_EMXX)
  # Listed all the same, so that a run says what it left out.
  add_test(NAME web_browser COMMAND sh -c "echo 'emscripten (em++) is missing: the web build and its tests are skipped; scripts/bootstrap installs it'; exit 77")
  set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77)
elseif(KILN_NODE AND KILN_BUILD_EDITOR AND TARGET kiln_app)
  # The types of the JavaScript API, checked with the editor's TypeScript against a use of them.
  add_test(NAME web_types COMMAND ${PROJECT_SOURCE_DIR}/web/editor/node_modules/.bin/tsc --noEmit -p
                                  ${PROJECT_SOURCE_DIR}/web/kiln-js/test/tsconfig.json)
  file(GLOB KILN_WEB_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/kiln-js/test/*.test.mjs)
  add_test(NAME web_browser COMMAND ${KILN_NODE} --test ${KILN_WEB_TESTS}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web/kiln-js)
  set_tests_properties(web_browser PROPERTIES TIMEOUT 600 ENVIRONMENT
    "KILN=$<TARGET_FILE:kiln_app>;KILN_WEB_BUILD=${KILN_WEB_BUILD_DIR};KILN_WEB_ARTIFACTS=${KILN_WEB_BUILD_DIR}/test-pictures")
  # The editor without kiln serve: the static demo (web/demo) from a plain file server.
  file(GLOB KILN_DEMO_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/demo/e2e/*.test.mjs)
  add_test(NAME web_editor_browser COMMAND ${KILN_NODE} --test ${KILN_DEMO_TESTS}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web/editor)
  set_tests_properties(web_editor_browser PROPERTIES TIMEOUT 600 ENVIRONMENT
    "KILN=$<TARGET_FILE:kiln_app>;KILN_DEMO=${KILN_WEB_BUILD_DIR}/demo;KILN_E2E_ARTIFACTS=${KILN_WEB_BUILD_DIR}/e2e-failures")
endif()
