#pragma once

#include "engine/Math.h"
#include "engine/scene/Component.h"

namespace Engine {

/// A perspective view from its object's transform, looking along the transform's forward axis.
class Camera : public Component {
 public:
  /// Vertical field of view in degrees.
  float fieldOfView = 60;
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000;
  Color backgroundColor{0.45f, 0.62f, 0.82f, 1};

  /// OpenGL clip-space projection for a target of the given width / height.
  Matrix4x4 ProjectionMatrix(float aspect) const;
  /// World to view space, the view looking down its -z axis as OpenGL expects.
  Matrix4x4 WorldToCameraMatrix() const;

  template <class V>
  void VisitStored(V& v) {
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("backgroundColor", backgroundColor);
  }
};

}  // namespace Engine
