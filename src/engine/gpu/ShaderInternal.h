#pragma once

// Engine-internal: a linked program and what its uniforms are bound to.

#include <vector>

#include "engine/gpu/GlApi.h"
#include "engine/gpu/GpuHandle.h"
#include "engine/gpu/ShaderSource.h"

namespace Engine {

class Shader;

/// One active uniform that materials feed.
struct ProgramUniform {
  GLint location = -1;
  GLenum type = 0;
  GLint count = 1;
  /// Declared as an array: GL reports the used part, which may be its first element alone.
  bool array = false;
  int propertyId = 0;
  /// The file's declaration (its default), absent for undeclared uniforms.
  const ShaderPropertyDecl* decl = nullptr;
  /// Texture unit of a sampler; the location of its "<name>_TexelSize" vector, or -1.
  int unit = -1;
  GLint texelSizeLocation = -1;
  int texelSizeId = 0;
};

struct GpuProgram {
  GpuHandle program;
  const Shader* shader = nullptr;
  int pass = 0;
  std::vector<ProgramUniform> values;
  std::vector<ProgramUniform> samplers;
  GLint matrixMVP = -1;
  GLint matrixMV = -1;
  GLint matrixP = -1;
};

}  // namespace Engine
