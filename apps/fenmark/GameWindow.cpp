/*
 * Opens the game window and turns SDL input into calls on the active scene's interface. Each poll
 * reads the window and drawable sizes once, drains the SDL queue and hands pointer positions on in
 * drawable pixels. Pointer and key events are dropped while no scene is active; a quit event works
 * without one.
 */
#include "GameWindow.h"

#include <SDL.h>

#include "engine/gpu/GpuDevice.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/ui/EventSystem.h"

namespace Quorvel::Fenmark {

GameWindow::GameWindow(const std::string& title, Engine::Vector2Int size, bool vsync)
    : window_({.title = title,
               .size = size,
               .vsync = vsync,
               .depthBits = 24,
               .unseenMessage = "needs a display, and none could be opened (is DISPLAY or WAYLAND_DISPLAY "
                                "set?); run it under a virtual X server: xvfb-run -a -s \"-screen 0 "
                                "1280x720x24\" fenmark ..."}) {}

void GameWindow::PollEvents() {
  const Engine::Vector2Int windowSize = window_.WindowSize();
  const Engine::Vector2Int size = Size();
  // Set on each poll, so a resized window reaches the GPU device without a resize event being
  // handled here.
  Engine::GpuDevice::SetDefaultFramebufferSize(size.x, size.y);
  // SDL reports the pointer in window units from the top-left; the interface lays out in drawable
  // pixels from the bottom-left.
  auto point = [&](int x, int y) {
    // With a 1280x720 window and a 2560x1440 drawable, x 100 becomes 200. The added half takes the
    // middle of the pointer's row, so y 0 becomes 1439 and y 719 becomes 1.
    return Engine::Vector2(x * size.x / static_cast<float>(windowSize.x),
                           size.y - (y + 0.5f) * size.y / static_cast<float>(windowSize.y));
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Fetched anew for each event, so no scene pointer is kept across a handler that may load
    // another scene.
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
            // A held key submits once, while the navigation keys below do follow key repeat.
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
            // Without this, holding Escape in another scene could go to the menu and then quit
            // from there.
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

}  // namespace Quorvel::Fenmark
