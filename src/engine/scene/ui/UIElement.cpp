/*
 * Maps a centre-based reference rectangle to screen pixels and hit-tests points against it; the
 * far edges are exclusive, so adjoining rectangles never both match.
 */
#include "engine/scene/ui/UIElement.h"

namespace Engine::UI {

Rect UIElement::ScreenRect(Vector2Int screenSize) const {
  const float s = Scale(screenSize);
  const float w = rect.width * s, h = rect.height * s;
  return {screenSize.x * 0.5f + rect.x * s - w * 0.5f, screenSize.y * 0.5f + rect.y * s - h * 0.5f, w, h};
}

bool UIElement::Contains(Vector2 point, Vector2Int screenSize) const {
  const Rect r = ScreenRect(screenSize);
  return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

}  // namespace Engine::UI
