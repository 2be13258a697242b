#pragma once

#include "engine/Math.h"
#include "engine/gpu/RenderTexture.h"

namespace Quorvel::Kiln {

/// What the execution observers learn about one run of a node.
struct KExecutionMetadata {
  /// Wall-clock time of the node's `Execute` in whole milliseconds, upstream runs it pulled included.
  float executionTimeMilis = 0;
  /// Size of the node's main output texture after the run; (0, 0) when it has none.
  Engine::Vector2Int resolution{0, 0};
  /// Pixel format of that texture; 0 when it has none.
  Engine::RenderTextureFormat format = static_cast<Engine::RenderTextureFormat>(0);
};

}  // namespace Quorvel::Kiln
