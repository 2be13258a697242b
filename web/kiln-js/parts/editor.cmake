# The editor's module, kiln-editor.js: the engine with the editor's API (apps/kiln/serve without
# its HTTP server), so that the editor's page edits and renders in the tab when no kiln serve
# answers it. A module of its own, linked as kiln.js is, so that pages using the JavaScript API do
# not carry the editor's sessions, pictures and mesh loaders (a third more of kiln.wasm).
include(${KILN_ROOT}/apps/kiln/serve/EditorApiSources.cmake)
add_executable(kiln_editor_js ${KILN_EDITOR_API_SOURCES} ${KILN_ROOT}/apps/kiln/serve/web/KEditorWeb.cpp)
set_target_properties(kiln_editor_js PROPERTIES OUTPUT_NAME kiln-editor SUFFIX .js)
target_include_directories(kiln_editor_js PRIVATE ${KILN_ROOT}/apps/kiln/serve)
target_link_libraries(kiln_editor_js PRIVATE kiln_web)
get_target_property(KILN_JS_LINK_OPTIONS kiln_js LINK_OPTIONS)
target_link_options(kiln_editor_js PRIVATE ${KILN_JS_LINK_OPTIONS})
set_property(TARGET kiln_editor_js APPEND PROPERTY LINK_DEPENDS ${KILN_SHADER_FILES})
