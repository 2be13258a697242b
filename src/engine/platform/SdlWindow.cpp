/*
 * Brings up SDL video, a window and an OpenGL context in that order, then hands the context to the
 * GPU device. Two checks, one before SDL starts and one after, can refuse to open a window that
 * would not be seen. `Close` undoes the steps in reverse and serves both the destructor and a
 * constructor that fails halfway, so the members record how far the opening got.
 */
#include "engine/platform/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "engine/gpu/GpuDevice.h"

namespace Engine {

namespace {

// SDL's reason is copied into the exception here, before the constructor's cleanup makes further
// SDL calls.
[[noreturn]] void Fail(const std::string& what) { throw Exception(what + ": " + SDL_GetError()); }

// A variable that is set but empty counts as no choice.
bool DriverChosen() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && *driver;
}

bool DisplayNamed() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

bool ShowsNothing(const char* driver) {
  return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}

}  // namespace

SdlWindow::SdlWindow(const SdlWindowSettings& settings) {
  const bool refuseUnseen = !settings.unseenMessage.empty() && !DriverChosen();
  // Checked before SDL starts as well, so that its probing of display servers prints nothing.
  if (refuseUnseen && !DisplayNamed()) throw NoDisplayException(settings.unseenMessage);
  // Stays outside the `try`: when it fails there is no window or context for `Close` to release.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("Cannot start SDL video");
  try {
    // A display variable may be set and SDL still settle on a driver that shows nothing, which can
    // be known only after it has started.
    if (refuseUnseen && ShowsNothing(SDL_GetCurrentVideoDriver()))
      throw NoDisplayException(settings.unseenMessage);
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (settings.depthBits) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBits);
    if (settings.alphaBits) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, settings.alphaBits);
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings.size.x, settings.size.y,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) Fail("Cannot open the window");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) Fail("Cannot create an OpenGL 3.3 core context");
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    // The device gets the size in pixels, which can differ from `settings.size` on a high-density
    // display.
    const Vector2Int size = DrawableSize();
    GpuDevice::UseCurrentContext(size.x, size.y);
    // Set only once the device has the context, so that an earlier failure does not report a loss
    // to it.
    handedToDevice_ = true;
  } catch (...) {
    // The destructor does not run for an object whose constructor throws.
    Close();
    throw;
  }
}

SdlWindow::~SdlWindow() { Close(); }

void SdlWindow::Close() {
  // The device hears of the loss while the context still exists; the context then goes before its
  // window, and SDL itself last.
  if (handedToDevice_) GpuDevice::ContextLost();
  handedToDevice_ = false;
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

Vector2Int SdlWindow::DrawableSize() const {
  Vector2Int size;
  SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
  return size;
}

Vector2Int SdlWindow::WindowSize() const {
  Vector2Int size;
  SDL_GetWindowSize(window_, &size.x, &size.y);
  return size;
}

void SdlWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void SdlWindow::Present() { SDL_GL_SwapWindow(window_); }

}  // namespace Engine
