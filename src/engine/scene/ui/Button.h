#pragma once

#include <string>

#include "engine/scene/Event.h"
#include "engine/scene/ui/UIElement.h"

namespace Engine::UI {

/// A clickable button with a text label. Pointer and keyboard input reach it through the
/// functions of EventSystem.h, which keep its hovered, pressed and selected states.
class Button : public UIElement {
 public:
  std::string label;
  float fontSize = 32;
  bool interactable = true;
  Color normalColor{0.10f, 0.16f, 0.24f, 0.85f};
  Color highlightedColor{0.20f, 0.42f, 0.62f, 0.95f};
  Color pressedColor{0.08f, 0.30f, 0.48f, 1};
  Color textColor = Color::White();
  /// Runs on every click, listeners in the order they were added.
  Event<> onClick;

  /// Clicks the button: invokes `onClick` when the button is interactable.
  void Click();

  bool IsHovered() const { return hovered_; }
  bool IsPressed() const { return pressed_; }
  bool IsSelected() const { return selected_; }
  void SetHovered(bool value) { hovered_ = value; }
  void SetPressed(bool value) { pressed_ = value; }
  void SetSelected(bool value) { selected_ = value; }
  /// The fill colour for the current state.
  Color CurrentColor() const;

  template <class V>
  void VisitStored(V& v) {
    UIElement::VisitStored(v);
    v("label", label);
    v("fontSize", fontSize);
    v("interactable", interactable);
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("textColor", textColor);
    v("onClick", onClick);
  }

 private:
  bool hovered_ = false, pressed_ = false, selected_ = false;
};

}  // namespace Engine::UI
