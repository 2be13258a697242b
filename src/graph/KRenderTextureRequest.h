#pragma once

#include "engine/Math.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/KSlot.h"

namespace Quorvel::Kiln {

/// The pixel format of a node's target: 8-bit normalised, or 32-bit float at high precision, with
/// one channel for Gray and four for RGBA. Every target of a graph's pool has this format.
constexpr Engine::RenderTextureFormat KTargetFormat(KSlotDataType dataType, bool highPrecision) {
  using Engine::RenderTextureFormat;
  if (dataType == KSlotDataType::Gray)
    return highPrecision ? RenderTextureFormat::RFloat : RenderTextureFormat::R8;
  return highPrecision ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32;
}

/// The size and precision every target of a graph is made at.
struct KTargetSettings {
  Engine::Vector2Int resolution{0, 0};
  bool highPrecision = false;
};

/// What a node asks of the pooled render texture of one of its output slots.
class KRenderTextureRequest {
 public:
  KSlotDataType DataType() const { return dataType; }
  void SetDataType(KSlotDataType value) { dataType = value; }

 private:
  KSlotDataType dataType = KSlotDataType::RGBA;
};

}  // namespace Quorvel::Kiln
