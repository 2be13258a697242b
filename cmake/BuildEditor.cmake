# Builds web/editor (EDITOR_DIR) with npm into OUT_DIR and writes OUTPUT: a table of the built
# files as (URL path, content type, content) for KEditorAssets.h.
include(${CMAKE_CURRENT_LIST_DIR}/EditorPage.cmake)
kiln_build_editor_page(${EDITOR_DIR} ${NPM} ${OUT_DIR})

set(delimiter "kiln_web")
file(GLOB_RECURSE files RELATIVE ${OUT_DIR} ${OUT_DIR}/*)
list(SORT files)
set(entries "")
foreach(file ${files})
  get_filename_component(ext ${file} LAST_EXT)
  if(ext STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(ext STREQUAL ".svg")
    set(type "image/svg+xml")
  else()
    message(FATAL_ERROR "The editor build made ${file}, a kind of file kiln does not serve.")
  endif()
  file(READ ${OUT_DIR}/${file} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the text that ends an embedded file.")
  endif()
  string(APPEND entries "    {\"/${file}\", \"${type}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()

file(WRITE ${OUTPUT}.tmp
"// Generated from the build of web/editor by cmake/BuildEditor.cmake.\n"
"#include \"KEditorAssets.h\"\n\n"
"namespace Quorvel::Kiln {\n\n"
"std::span<const KEditorAsset> EditorAssets() {\n"
"  static const KEditorAsset assets[] = {\n${entries}  };\n"
"  return assets;\n}\n\n"
"}  // namespace Quorvel::Kiln\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
