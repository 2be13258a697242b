#pragma once

#include "graph/KSlot.h"

namespace Quorvel::Kiln {

/// What a node asks of the pooled render texture of one of its output slots.
class KRenderTextureRequest {
 public:
  KSlotDataType DataType() const { return dataType; }
  void SetDataType(KSlotDataType value) { dataType = value; }

 private:
  KSlotDataType dataType = KSlotDataType::RGBA;
};

}  // namespace Quorvel::Kiln
