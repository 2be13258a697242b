#pragma once

#include "engine/Math.h"

namespace Quorvel::Kiln {

/// A node's place and size on the editor canvas.
struct KNodeDrawState {
  Engine::Rect position;

  static KNodeDrawState Create() { return {}; }
  friend bool operator==(const KNodeDrawState&, const KNodeDrawState&) = default;

  template <class V>
  void VisitStored(V& v) {
    v("position", position);
  }
};

}  // namespace Quorvel::Kiln
