#pragma once

#include "engine/Math.h"
#include "engine/scene/Scene.h"

namespace Engine::UI {

// Pointer and keyboard input for the buttons of a scene. Points are in pixels of a screen of
// `screenSize`, origin at the bottom-left. At most one button of a scene is selected: the one the
// pointer last moved onto, or the one keyboard navigation reached.

/// Hovers the button under `point` and selects it.
void PointerMove(Scene& scene, Vector2 point, Vector2Int screenSize);
/// Presses the button under `point`.
void PointerDown(Scene& scene, Vector2 point, Vector2Int screenSize);
/// Releases every pressed button; the one still under `point` is clicked.
void PointerUp(Scene& scene, Vector2 point, Vector2Int screenSize);
/// Moves the selection `step` interactable buttons on, in scene order, wrapping around. With no
/// selection, selects the first one.
void Navigate(Scene& scene, int step);
/// Clicks the selected button, or the first interactable one when none is selected.
void Submit(Scene& scene);

}  // namespace Engine::UI
