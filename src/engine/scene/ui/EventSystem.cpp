/*
 * Turns pointer and keyboard input into hover, press, selection and click state. That state lives
 * on the scene's buttons, so nothing is kept here between calls. Pointer functions find their
 * target by a hit test and keyboard ones by the selected flag, both among interactable buttons. A
 * pointer click takes a PointerDown and then a PointerUp over the same button.
 */
#include "engine/scene/ui/EventSystem.h"

#include <algorithm>

#include "engine/scene/ui/Button.h"

namespace Engine::UI {

namespace {

std::vector<Button*> Interactable(Scene& scene) {
  std::vector<Button*> buttons = scene.FindComponents<Button>();
  std::erase_if(buttons, [](Button* b) { return !b->interactable; });
  return buttons;
}

Button* ButtonAt(Scene& scene, Vector2 point, Vector2Int screenSize) {
  for (Button* b : Interactable(scene))
    if (b->Contains(point, screenSize)) return b;
  return nullptr;
}

void Select(Scene& scene, Button* selected) {
  // Visits every button, even those not interactable, so no stale selection survives.
  for (Button* b : scene.FindComponents<Button>()) b->SetSelected(b == selected);
}

}  // namespace

void PointerMove(Scene& scene, Vector2 point, Vector2Int screenSize) {
  Button* under = ButtonAt(scene, point, screenSize);
  for (Button* b : scene.FindComponents<Button>()) b->SetHovered(b == under);
  if (under) Select(scene, under);
}

void PointerDown(Scene& scene, Vector2 point, Vector2Int screenSize) {
  PointerMove(scene, point, screenSize);
  if (Button* under = ButtonAt(scene, point, screenSize)) under->SetPressed(true);
}

void PointerUp(Scene& scene, Vector2 point, Vector2Int screenSize) {
  Button* under = ButtonAt(scene, point, screenSize);
  // Read before the loop clears the pressed flags; the click comes last, so listeners find every
  // button released.
  const bool click = under && under->IsPressed();
  for (Button* b : scene.FindComponents<Button>()) b->SetPressed(false);
  if (click) under->Click();
}

void Navigate(Scene& scene, int step) {
  const std::vector<Button*> buttons = Interactable(scene);
  if (buttons.empty()) return;
  const auto current =
      std::find_if(buttons.begin(), buttons.end(), [](Button* b) { return b->IsSelected(); });
  if (current == buttons.end()) {
    Select(scene, buttons.front());
    return;
  }
  const int n = static_cast<int>(buttons.size());
  // The remainder of a negative number is negative in C++, hence the second wrap: with n = 3,
  // index 0 and step -1 give -1, then 2, the last button.
  const int index = ((static_cast<int>(current - buttons.begin()) + step) % n + n) % n;
  Select(scene, buttons[index]);
}

void Submit(Scene& scene) {
  const std::vector<Button*> buttons = Interactable(scene);
  if (buttons.empty()) return;
  const auto current =
      std::find_if(buttons.begin(), buttons.end(), [](Button* b) { return b->IsSelected(); });
  (current == buttons.end() ? buttons.front() : *current)->Click();
}

}  // namespace Engine::UI
