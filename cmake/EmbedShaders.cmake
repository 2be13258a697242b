# Writes OUTPUT: a table of every SHADER_DIR/*.glsl as (file stem, source text).
file(GLOB shader_files ${SHADER_DIR}/*.glsl)
list(SORT shader_files)
set(entries "")
foreach(file ${shader_files})
  get_filename_component(stem ${file} NAME_WE)
  file(READ ${file} text)
  string(APPEND entries "    {\"${stem}\", R\"kiln_glsl(${text})kiln_glsl\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from shaders/*.glsl by cmake/EmbedShaders.cmake.\n"
"#include \"engine/gpu/EmbeddedShaders.h\"\n\n"
"namespace Engine {\n\n"
"const std::vector<EmbeddedShader>& EmbeddedShaders()\n{\n"
"  static const std::vector<EmbeddedShader> shaders = {\n${entries}  };\n"
"  return shaders;\n}\n\n"
"}  // namespace Engine\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
