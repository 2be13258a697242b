#pragma once

#include "engine/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace Engine {

/// A directional light shining along its object's forward axis.
class Light : public Component {
 public:
  Color color = Color::White();
  float intensity = 1;

  /// Unit direction the light travels in.
  Vector3 Direction() const { return glm::normalize(GetTransform().Forward()); }

  template <class V>
  void VisitStored(V& v) {
    v("color", color);
    v("intensity", intensity);
  }
};

}  // namespace Engine
