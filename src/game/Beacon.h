#pragma once

#include "engine/Math.h"
#include "engine/scene/Component.h"

namespace Quorvel::Fenmark {

/// A painted marker post standing on its object's position: a cylinder of `radius` and `height`
/// along the object's up axis, drawn lit.
class Beacon : public Engine::Component {
 public:
  Engine::Color color{0.85f, 0.18f, 0.12f, 1};
  float height = 2;
  float radius = 0.4f;

  template <class V>
  void VisitStored(V& v) {
    v("color", color);
    v("height", height);
    v("radius", radius);
  }
};

}  // namespace Quorvel::Fenmark
