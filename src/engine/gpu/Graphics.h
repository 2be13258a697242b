#pragma once

#include <memory>

#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture.h"

namespace Engine {

/// Whole-target drawing.
class Graphics {
 public:
  /// Copies `source` over all of `dest` (the window when absent), stretched, sampled as the
  /// source's filter mode says and written unblended; a multisampled source of the target's size
  /// and format is resolved into it. `dest` is the active target afterwards.
  /// Throws `ArgumentNullException` for an absent source and `ArgumentException` when source
  /// and destination are the same texture.
  static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest);
  /// Draws one full-target quad into `dest` with `material`'s pass `pass` (every pass in turn
  /// when `pass` is -1), after setting its "_MainTex" to `source` when a source is given.
  static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest,
                   Material& material, int pass = -1);
};

}  // namespace Engine
