# Makes the static demo folder DEMO_DIR: the editor's page built from EDITOR_DIR, the web module
# from MODULE_DIR beside it, and the graphs graphs.json names from SOURCE_DIR/examples.
include(${SOURCE_DIR}/cmake/EditorPage.cmake)
# Built beside the folder and moved in, so that a failed build leaves no half a demo behind.
set(staging ${DEMO_DIR}.new)
file(REMOVE_RECURSE ${staging})
kiln_build_editor_page(${EDITOR_DIR} ${NPM} ${staging})
foreach(file kiln-editor.js kiln-editor.wasm kiln-editor.data)
  file(COPY ${MODULE_DIR}/${file} DESTINATION ${staging})
endforeach()
file(COPY ${SOURCE_DIR}/web/demo/graphs.json DESTINATION ${staging})
# The node reference the editor's "Docs page" shows.
file(COPY ${SOURCE_DIR}/docs/nodes DESTINATION ${staging}/docs)
file(READ ${SOURCE_DIR}/web/demo/graphs.json listing)
string(JSON count LENGTH "${listing}" files)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" files ${i})
  file(COPY ${SOURCE_DIR}/examples/${name} DESTINATION ${staging}/graphs)
endforeach()
file(REMOVE_RECURSE ${DEMO_DIR})
file(RENAME ${staging} ${DEMO_DIR})
