#pragma once

#include "engine/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/WaterSurface.h"

namespace Quorvel::Fenmark {

/// Floats its object on `water`: each frame it moves to the average of five surface samples
/// around its position, eases its up direction toward the surface normal they give, and turns to
/// look at `lookAt` when set. Runs in edit mode too.
class FCameraBuoyancyController : public Engine::Component {
 public:
  /// The surface to float on; when unset the component does nothing.
  WaterSurface* water = nullptr;
  /// Responsiveness of the up easing: the per-frame factor is clamp(speed * 0.01667, 0, 1).
  float speed = 0;
  /// Optional target to keep looking at.
  Engine::Transform* lookAt = nullptr;

  void Update() override;
  bool RunInEditMode() const override { return true; }

  /// The displaced water surface point under `worldPoint`, in world space.
  Engine::Vector3 GetPosition(Engine::Vector3 worldPoint) const;

  template <class V>
  void VisitStored(V& v) {
    v("water", water);
    v("speed", speed);
    v("lookAt", lookAt);
  }
};

}  // namespace Quorvel::Fenmark
