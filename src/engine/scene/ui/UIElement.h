#pragma once

#include "engine/Math.h"
#include "engine/scene/Component.h"

namespace Engine::UI {

/// Height of the reference screen that UI rectangles are laid out for; they scale with the
/// screen's height.
inline constexpr float kReferenceHeight = 720;

/// Base of on-screen elements. `rect` is in reference pixels: x and y place the element's centre
/// relative to the screen's centre (y up), width and height are its size.
class UIElement : public Component {
 public:
  Rect rect{0, 0, 160, 40};

  /// The element's rectangle in pixels of a screen of `screenSize`, origin at the bottom-left.
  Rect ScreenRect(Vector2Int screenSize) const;
  /// Pixels per reference pixel on a screen of `screenSize`.
  static float Scale(Vector2Int screenSize) { return screenSize.y / kReferenceHeight; }
  bool Contains(Vector2 point, Vector2Int screenSize) const;

  template <class V>
  void VisitStored(V& v) {
    v("rect", rect);
  }
};

}  // namespace Engine::UI
