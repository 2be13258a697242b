#pragma once

#include <string>

#include "engine/Exceptions.h"
#include "engine/Math.h"

struct SDL_Window;

namespace Engine {

/// There is no display that a window would be seen on.
class NoDisplayException : public Exception {
 public:
  using Exception::Exception;
};

/// What an `SdlWindow` opens.
struct SdlWindowSettings {
  std::string title;
  Vector2Int size{1280, 720};
  /// Presenting waits for the display's refresh.
  bool vsync = true;
  /// Bits of the window's depth and alpha buffers; 0 leaves them to SDL.
  int depthBits = 0;
  int alphaBits = 0;
  /// When not empty, a window nobody would see is refused with a `NoDisplayException` of this
  /// message: without a display SDL falls back to drawing off screen, and a program that runs until
  /// its window is closed would run unseen until killed. A driver named in SDL_VIDEODRIVER is taken
  /// as asked for.
  std::string unseenMessage;
};

/// An SDL window with an OpenGL 3.3 core context, current on this thread and handed to the engine's
/// GPU device while the window is open. SDL's video runs as long as the window; there is one at a
/// time. Only the programs with a window link this (libkiln itself needs no SDL).
class SdlWindow {
 public:
  /// Throws `NoDisplayException` as the settings ask, and `Exception` with SDL's reason when SDL
  /// cannot start its video or make the window or the context.
  explicit SdlWindow(const SdlWindowSettings& settings);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// The size in pixels, which is what is drawn; larger than `WindowSize` on a high-density display.
  Vector2Int DrawableSize() const;
  /// The size in the units SDL reports pointer positions in.
  Vector2Int WindowSize() const;
  void SetTitle(const std::string& title);
  /// Shows what was drawn into the window since the last call.
  void Present();

 private:
  void Close();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool handedToDevice_ = false;
};

}  // namespace Engine
