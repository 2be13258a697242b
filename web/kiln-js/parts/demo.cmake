# The static demo (web/demo): the editor's page, which runs the engine in the tab when no kiln
# serve answers it, with kiln-editor.js beside it and examples/showcase.kiln open. Any static file
# server can serve the folder it makes, build/web/demo.
find_program(KILN_NPM npm)
if(NOT KILN_NPM)
  message(STATUS "npm is missing: the demo (build/web/demo), which builds the editor's page, is left out")
  return()
endif()
set(KILN_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
file(GLOB_RECURSE KILN_DEMO_PAGE_SOURCES CONFIGURE_DEPENDS ${KILN_ROOT}/web/editor/src/*)
file(GLOB_RECURSE KILN_DEMO_DOCS CONFIGURE_DEPENDS ${KILN_ROOT}/docs/nodes/*)
add_custom_command(
  OUTPUT ${KILN_DEMO_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DEDITOR_DIR=${KILN_ROOT}/web/editor -DDEMO_DIR=${KILN_DEMO_DIR} -DNPM=${KILN_NPM}
          -DSOURCE_DIR=${KILN_ROOT} -DMODULE_DIR=${CMAKE_BINARY_DIR} -P ${KILN_ROOT}/web/demo/BuildDemo.cmake
  DEPENDS kiln_editor_js ${KILN_DEMO_PAGE_SOURCES} ${KILN_ROOT}/web/demo/BuildDemo.cmake ${KILN_ROOT}/cmake/EditorPage.cmake
          ${KILN_ROOT}/web/demo/graphs.json ${KILN_DEMO_DOCS}
          ${KILN_ROOT}/examples/showcase.kiln ${KILN_ROOT}/web/editor/index.html ${KILN_ROOT}/web/editor/package-lock.json
  COMMENT "Building the static demo (web/demo)")
add_custom_target(kiln_demo ALL DEPENDS ${KILN_DEMO_DIR}/index.html)
