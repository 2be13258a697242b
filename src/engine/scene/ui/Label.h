#pragma once

#include <string>

#include "engine/scene/ui/UIElement.h"

namespace Engine::UI {

/// A line of text centred in its rectangle.
class Label : public UIElement {
 public:
  std::string text;
  /// Text height in reference pixels.
  float fontSize = 32;
  Color color = Color::White();

  template <class V>
  void VisitStored(V& v) {
    UIElement::VisitStored(v);
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
  }
};

}  // namespace Engine::UI
