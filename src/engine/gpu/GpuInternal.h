#pragma once

// Engine-internal GL access for the classes of this folder; nothing outside src/engine/gpu/
// includes it, so GL names and headers stay here.

#include <thread>

#include "engine/gpu/GlApi.h"
#include "engine/gpu/GpuHandle.h"

namespace Engine {

struct GpuProgram;

/// Device state shared by the classes of this folder.
struct GpuState {
  bool ready = false;
  bool ownsContext = false;
  bool hasWindow = false;
  std::thread::id thread;
  void* display = nullptr;
  void* context = nullptr;
  int defaultWidth = 0;
  int defaultHeight = 0;
  int maxTextureSize = 0;
  bool hasMirrorOnce = false;
  /// Logical operations replace blending (glLogicOp): desktop GL has them, WebGL2 not.
  bool hasLogicOps = true;
  /// Bumped when a context goes away: GL names made under an older generation are gone.
  int generation = 1;
  /// GL textures made for texture objects other than the built-in ones.
  int liveTextures = 0;
  /// Framebuffer currently bound for drawing.
  GLuint boundFramebuffer = 0;
  /// The viewport covers the bound framebuffer whole, as binding a target leaves it.
  bool viewportIsWholeTarget = true;
  /// Program bound by the last successful `Material::SetPass`, absent when none.
  GpuProgram* currentProgram = nullptr;
  /// The last `Material::SetPass` failed and said so; draws until the next one stay silent.
  bool passFailed = false;
};

GpuState& Gpu();

/// Makes a texture name counted for `Texture::LiveGpuTextureCount` (the engine's built-in
/// textures pass `counted` false so leak checks see only what callers made).
void GenTexture(GpuHandle& texture, bool counted = true);
void DeleteTexture(GpuHandle& texture, bool counted = true);

/// Textures are made and uploaded on a unit of their own so the units a material pass bound for
/// sampling keep their textures.
inline constexpr GLenum kUploadTextureUnit = 31;
void BindForUpload(GLuint texture);

/// Binds the framebuffer of the active render texture (or the window's) and its full viewport.
void BindActiveTarget(bool resetViewport = false);

}  // namespace Engine
