# Writes OUTPUT: a table of every SHADER_DIR/*.glsl as (file stem, source text), and one of every
# SHADER_DIR/include/*.glsl as (file name, source text).
function(kiln_glsl_entries pattern key out)
  file(GLOB files ${pattern})
  list(SORT files)
  set(entries "")
  foreach(file ${files})
    get_filename_component(name ${file} ${key})
    file(READ ${file} text)
    string(APPEND entries "    {\"${name}\", R\"kiln_glsl(${text})kiln_glsl\"},\n")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

kiln_glsl_entries(${SHADER_DIR}/*.glsl NAME_WE shader_entries)
kiln_glsl_entries(${SHADER_DIR}/include/*.glsl NAME include_entries)
file(WRITE ${OUTPUT}.tmp
"// Generated from shaders/*.glsl and shaders/include/*.glsl by cmake/EmbedShaders.cmake.\n"
"#include \"engine/gpu/EmbeddedShaders.h\"\n\n"
"namespace Engine {\n\n"
"const std::vector<EmbeddedShader>& EmbeddedShaders()\n{\n"
"  static const std::vector<EmbeddedShader> shaders = {\n${shader_entries}  };\n"
"  return shaders;\n}\n\n"
"const std::vector<EmbeddedShaderInclude>& EmbeddedShaderIncludes()\n{\n"
"  static const std::vector<EmbeddedShaderInclude> includes = {\n${include_entries}  };\n"
"  return includes;\n}\n\n"
"}  // namespace Engine\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
