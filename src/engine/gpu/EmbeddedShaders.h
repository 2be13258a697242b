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

/// One file of shaders/include/ compiled into the library; `name` is the file name as `#include`
/// writes it.
struct EmbeddedShaderInclude {
  std::string_view name;
  std::string_view source;
};

/// Every file of shaders/include/, in file-name order. These are not shaders: `Shader::Find`
/// never sees them.
const std::vector<EmbeddedShaderInclude>& EmbeddedShaderIncludes();

}  // namespace Engine
