/*
 * Opens an SDL window with an OpenGL context for the engine and turns SDL events into calls on the
 * active scene's interface. The constructor sets up SDL, window, context and GPU device in that
 * order, and the destructor takes them down in reverse. PollEvents also refreshes the engine's
 * framebuffer size, so it belongs before the drawing of a frame, and Present, which swaps the
 * buffers, after it.
 */
#include "GameWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/ui/EventSystem.h"

namespace Quorvel::Fenmark {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw Engine::Exception(what + ": " + SDL_GetError()); }

}  // namespace

namespace {

// An empty SDL_VIDEODRIVER counts as no choice, so the display checks still apply to it.
bool DriverChosen() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && *driver;
}

bool DisplayNamed() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// A null name yields false; SDL_GetCurrentVideoDriver returns null when no driver is running.
bool ShowsNothing(const char* driver) {
  return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}

}  // namespace

NoDisplayException::NoDisplayException()
    : Engine::Exception(
          "needs a display, and none could be opened (is DISPLAY or WAYLAND_DISPLAY set?); run it under a "
          "virtual X server: xvfb-run -a -s \"-screen 0 1280x720x24\" fenmark ...") {}

GameWindow::GameWindow(const std::string& title, Engine::Vector2Int size, bool vsync) {
  // Without a display SDL falls back to drawing off screen, and the game would run unseen until
  // killed: refused, unless such a driver was asked for by name. Checked before SDL starts as well,
  // so that its probing of display servers prints nothing.
  if (!DisplayNamed() && !DriverChosen()) throw NoDisplayException();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("Cannot start SDL video");
  // DISPLAY may be set while no server answers. SDL can then settle on a driver without a screen,
  // which shows only after SDL_Init.
  if (!DriverChosen() && ShowsNothing(SDL_GetCurrentVideoDriver())) throw NoDisplayException();
  // SDL applies these attributes when it creates the window and the context, so they have to be
  // set first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) Fail("Cannot open the window");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) Fail("Cannot create an OpenGL 3.3 core context");
  // Acts on the current context, which SDL_GL_CreateContext has just made current.
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  Engine::GpuDevice::UseCurrentContext(Size().x, Size().y);
}

GameWindow::~GameWindow() {
  if (context_) {
    // The device is told while the context still exists; the deletion comes after.
    Engine::GpuDevice::ContextLost();
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

Engine::Vector2Int GameWindow::Size() const {
  Engine::Vector2Int size;
  SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
  return size;
}

void GameWindow::PollEvents() {
  // Both sizes are read once per call and can differ on high-DPI displays. The drawable size is
  // also what the scene gets with each pointer event.
  Engine::Vector2Int windowSize;
  SDL_GetWindowSize(window_, &windowSize.x, &windowSize.y);
  const Engine::Vector2Int size = Size();
  Engine::GpuDevice::SetDefaultFramebufferSize(size.x, size.y);
  // SDL reports the pointer in window units from the top-left; the interface lays out in drawable
  // pixels from the bottom-left.
  auto point = [&](int x, int y) {
    // With a 640x360 window and a 1280x720 drawable, the point (100, 0) becomes (200, 719): the
    // half moves y to the middle of its row before the flip.
    return Engine::Vector2(x * size.x / static_cast<float>(windowSize.x),
                           size.y - (y + 0.5f) * size.y / static_cast<float>(windowSize.y));
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Engine::Scene* scene = Engine::SceneManager::GetActiveScene();
    switch (e.type) {
      case SDL_QUIT:
        Engine::Application::Quit();
        break;
      case SDL_MOUSEMOTION:
        if (scene) Engine::UI::PointerMove(*scene, point(e.motion.x, e.motion.y), size);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (scene && e.button.button == SDL_BUTTON_LEFT)
          Engine::UI::PointerDown(*scene, point(e.button.x, e.button.y), size);
        break;
      case SDL_MOUSEBUTTONUP:
        if (scene && e.button.button == SDL_BUTTON_LEFT)
          Engine::UI::PointerUp(*scene, point(e.button.x, e.button.y), size);
        break;
      case SDL_KEYDOWN:
        if (!scene) break;
        switch (e.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
          case SDLK_SPACE:
            // A held key submits once, while the arrow keys and Tab below keep moving with key
            // repeat.
            if (!e.key.repeat) Engine::UI::Submit(*scene);
            break;
          case SDLK_UP:
          case SDLK_LEFT:
            Engine::UI::Navigate(*scene, -1);
            break;
          case SDLK_DOWN:
          case SDLK_RIGHT:
            Engine::UI::Navigate(*scene, 1);
            break;
          case SDLK_TAB:
            Engine::UI::Navigate(*scene, (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
            break;
          case SDLK_ESCAPE:
            // Without this, holding Escape in another scene could load the menu and then quit from
            // it on a later repeat.
            if (e.key.repeat) break;
            if (scene->Name() == "menu")
              Engine::Application::Quit();
            else
              Engine::SceneManager::LoadScene("menu");
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
}

void GameWindow::Present() { SDL_GL_SwapWindow(window_); }

}  // namespace Quorvel::Fenmark
