# The engine library's sources and its embedded shaders, for the native build (src/CMakeLists.txt)
# and the web build (web/kiln-js/CMakeLists.txt) alike, so that a new folder or shader needs one
# edit. Sources are found by folder; files under a web/ folder are the web build's stand-ins for
# what the native build takes from EGL, the native codecs and SDL.

# KILN_ENGINE_SOURCES (what both builds compile) and KILN_ENGINE_WEB_SOURCES (the web/ stand-ins)
# below ROOT/src.
function(kiln_engine_sources root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${root}/src/engine/*.cpp ${root}/src/graph/*.cpp ${root}/src/rendering/*.cpp ${root}/src/nodes/*.cpp
    ${root}/src/host/*.cpp)
  set(web ${sources})
  list(FILTER sources EXCLUDE REGEX "/web/[^/]*\\.cpp$")
  list(FILTER web INCLUDE REGEX "/web/[^/]*\\.cpp$")
  set(KILN_ENGINE_SOURCES ${sources} PARENT_SCOPE)
  set(KILN_ENGINE_WEB_SOURCES ${web} PARENT_SCOPE)
endfunction()

# Every ROOT/shaders/*.glsl, and the shaders/include/*.glsl they include, compiled into the
# library as text looked up by name: KILN_EMBEDDED_SHADERS is the generated source, and
# KILN_SHADER_FILES what it is made from.
function(kiln_embed_shaders root)
  file(GLOB shaders CONFIGURE_DEPENDS ${root}/shaders/*.glsl ${root}/shaders/include/*.glsl)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedShaders.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSHADER_DIR=${root}/shaders -DOUTPUT=${output} -P ${root}/cmake/EmbedShaders.cmake
    DEPENDS ${shaders} ${root}/cmake/EmbedShaders.cmake
    COMMENT "Embedding shaders")
  set(KILN_EMBEDDED_SHADERS ${output} PARENT_SCOPE)
  set(KILN_SHADER_FILES ${shaders} PARENT_SCOPE)
endfunction()
