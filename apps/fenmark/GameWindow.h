#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/platform/SdlWindow.h"

namespace Quorvel::Fenmark {

/// The game's window with its OpenGL 3.3 core context, current on this thread and handed to the
/// engine's GPU device. Input events go to the active scene.
class GameWindow {
 public:
  /// Throws `Engine::NoDisplayException` when there is no display (SDL would draw off screen
  /// unseen), and `Engine::Exception` when SDL cannot make the window or the context.
  GameWindow(const std::string& title, Engine::Vector2Int size, bool vsync);

  /// Drawable size in pixels.
  Engine::Vector2Int Size() const { return window_.DrawableSize(); }
  /// Handles every pending event: pointer and keys drive the active scene's buttons; Escape backs
  /// out to the menu, or quits from it; closing the window quits.
  void PollEvents();
  void Present() { window_.Present(); }

 private:
  Engine::SdlWindow window_;
};

}  // namespace Quorvel::Fenmark
