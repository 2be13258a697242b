/*
 * Fires a button's click when it is interactable and picks its fill colour, pressed winning over
 * hovered or selected.
 */
#include "engine/scene/ui/Button.h"

namespace Engine::UI {

void Button::Click() {
  if (interactable) onClick.Invoke();
}

Color Button::CurrentColor() const {
  if (!interactable) return normalColor;
  if (pressed_) return pressedColor;
  return hovered_ || selected_ ? highlightedColor : normalColor;
}

}  // namespace Engine::UI
