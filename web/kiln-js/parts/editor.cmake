# The editor's API (apps/kiln/serve, without its HTTP server) in the same module, so that the
# editor's page edits and renders in the tab when no kiln serve answers it.
include(${KILN_ROOT}/apps/kiln/serve/EditorApiSources.cmake)
target_sources(kiln_js PRIVATE ${KILN_EDITOR_API_SOURCES} ${KILN_ROOT}/apps/kiln/serve/web/KEditorWeb.cpp)
target_include_directories(kiln_js PRIVATE ${KILN_ROOT}/apps/kiln/serve)
