#pragma once

#include <string>

#include "engine/Exceptions.h"
#include "engine/Math.h"

struct SDL_Window;

namespace Quorvel::Fenmark {

/// There is no display to open the game's window on; the message says how to run it under a
/// virtual one.
class NoDisplayException : public Engine::Exception {
 public:
  NoDisplayException();
};

/// The game's SDL window with its OpenGL 3.3 core context, current on this thread and handed to
/// the engine's GPU device. Input events go to the active scene.
class GameWindow {
 public:
  /// Throws `NoDisplayException` when there is no display (SDL would draw off screen unseen), and
  /// `Engine::Exception` when SDL cannot make the window or the context.
  GameWindow(const std::string& title, Engine::Vector2Int size, bool vsync);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Drawable size in pixels.
  Engine::Vector2Int Size() const;
  /// Handles every pending event: pointer and keys drive the active scene's buttons; Escape backs
  /// out to the menu, or quits from it; closing the window quits.
  void PollEvents();
  void Present();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace Quorvel::Fenmark
