#pragma once

#include <string_view>
#include <vector>

namespace Engine {

/// One GLSL source compiled into the library; `stem` is the file name without ".glsl".
struct EmbeddedShader {
  std::string_view stem;
  std::string_view source;
};

/// Every shader under shaders/, in file-name order.
const std::vector<EmbeddedShader>& EmbeddedShaders();

}  // namespace Engine
