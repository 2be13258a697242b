// fenmark: the start menu and the floating camera, in an SDL window with an OpenGL 3.3 context.

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>

#include "FrameStats.h"
#include "GameWindow.h"
#include "Screenshot.h"
#include "SeaRipples.h"
#include "TextRasterizer.h"
#include "engine/Exceptions.h"
#include "engine/Object.h"
#include "engine/Stopwatch.h"
#include "engine/gpu/Texture2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/EventSystem.h"
#include "game/Components.h"
#include "game/SceneRenderer.h"

namespace {

using namespace Quorvel::Fenmark;

/// World units the ripple map spans before it repeats.
constexpr float kRippleTileSize = 8;

struct Options {
  int width = 1280, height = 720;
  // Zero means no limit; a nonzero count also turns vsync off and fixes the time step.
  long frames = 0;
  // Worked through in order, one per frame; a label may appear more than once.
  std::vector<std::string> clicks;
  std::string screenshot;
  bool stats = false;
  std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  std::string seaGraph = KILN_BUILTIN_RESOURCES "/scenes/sea.kiln";
};

// Compares byte by byte through tolower, which needs the unsigned cast because negative char
// values are undefined for it. In the default C locale only ASCII letters are folded, so accented
// UTF-8 letters must match exactly.
bool SameLabel(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

/// Clicks the button labelled `label` the way a pointer does: down and up over its centre.
void ClickButton(Engine::Scene& scene, const std::string& label, Engine::Vector2Int screen) {
  // The first match wins when several buttons share a label.
  for (Engine::UI::Button* b : scene.FindComponents<Engine::UI::Button>()) {
    if (!SameLabel(b->label, label)) continue;
    const Engine::Rect r = b->ScreenRect(screen);
    const Engine::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
    Engine::UI::PointerMove(scene, centre, screen);
    Engine::UI::PointerDown(scene, centre, screen);
    Engine::UI::PointerUp(scene, centre, screen);
    return;
  }
  // A mistyped label thus ends the run with exit status 1 through the handler in main.
  throw Engine::Exception("No button labelled '" + label + "' in the scene '" + scene.Name() + "'.");
}

// Sets up window, text, renderer and first scene, then for each frame handles input, advances
// time, updates, draws and presents. Returns 0, or 1 when scripted clicks or the screenshot were
// left undone; other failures leave as exceptions. The window comes first because the GPU work
// after it needs its context, and as locals are destroyed in reverse order, the context outlives
// the renderer.
int Run(const Options& options) {
  GameWindow window("Fenmark", {options.width, options.height}, /*vsync=*/options.frames == 0);
  TextRasterizer text(options.font);
  // The callback holds `text` by reference, so `text` is declared first and outlives the renderer.
  SceneRenderer renderer([&text](const std::string& s, int px) { return text.Rasterize(s, px); });
  const std::shared_ptr<Engine::Texture2D> ripples = RenderSeaRipples(options.seaGraph);
  renderer.SetWaterDetailTexture(ripples, kRippleTileSize);

  RegisterComponents(Engine::SceneManager::Registry());
  Engine::SceneManager::LoadScene("menu");
  // Applied before the loop, whose first frame already dereferences the active scene.
  Engine::SceneManager::ApplyPendingLoad();

  FrameStats stats;
  std::size_t nextClick = 0;
  bool screenshotSaved = false;
  Engine::Stopwatch clock = Engine::Stopwatch::StartNew();
  double previous = 0;
  // With N frames there is room for N - 1 clicks: --frames 3 clicks in frames 1 and 2, counted
  // from 0, and a third label is reported as not reached.
  for (long frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
    const double frameStart = clock.ElapsedSeconds();
    window.PollEvents();
    Engine::Scene* scene = Engine::SceneManager::GetActiveScene();
    // Scripted clicks, one per frame from the second on, once the scene has had its first frame.
    if (frame > 0 && nextClick < options.clicks.size())
      ClickButton(*scene, options.clicks[nextClick++], window.Size());
    // Catches a quit from the events or the click before any further work, so this frame is
    // neither drawn nor counted.
    if (Engine::Application::IsQuitRequested()) break;

    // Unattended runs step time evenly so that their pictures repeat exactly.
    const double now = clock.ElapsedSeconds();
    // The live step is capped at 0.1 s: after a stall of 0.4 s the game moves on by 0.1 s instead
    // of jumping.
    Engine::Time::Advance(options.frames ? 1 / 60.0f : static_cast<float>(std::min(now - previous, 0.1)));
    previous = now;
    Engine::SceneManager::Update();
    const double updated = clock.ElapsedSeconds();

    renderer.Render(*Engine::SceneManager::GetActiveScene(), window.Size());
    const double drawn = clock.ElapsedSeconds();
    // Stays false in an unlimited run, for which main has already refused --screenshot.
    const bool last = options.frames && frame + 1 == options.frames;
    if (last && !options.screenshot.empty()) {
      // Saving falls between drawing and Present, and its cost is counted under present because
      // `drawn` was read before it.
      SaveScreenshot(renderer, window.Size(), options.screenshot);
      screenshotSaved = true;
    }
    window.Present();
    const double presented = clock.ElapsedSeconds();
    // Consecutive clock readings bound the phases, so update, draw and present add up to the
    // total. Update includes event handling and the scripted click.
    stats.Add({(updated - frameStart) * 1e3, (drawn - updated) * 1e3, (presented - drawn) * 1e3,
               (presented - frameStart) * 1e3});
    Engine::EndOfFrame();
    // A quit asked for during Update ends the run only here, after its frame was shown and
    // counted.
    if (Engine::Application::IsQuitRequested()) break;
  }
  if (options.stats) {
    std::printf("scene: %s\n", Engine::SceneManager::GetActiveScene()->Name().c_str());
    std::printf("sea ripples: %s\n", ripples ? options.seaGraph.c_str() : "computed");
    stats.Print(stdout);
  }
  // A scripted run that ended early (a click on Exit, the window closed) did not do all it was
  // asked: saying so keeps a script from taking a stale or missing picture for a fresh one.
  if (nextClick < options.clicks.size()) {
    // nextClick has moved past each label already tried, so it names the first one not reached.
    std::fprintf(stderr, "fenmark: the game ended before the click on '%s'\n",
                 options.clicks[nextClick].c_str());
    return 1;
  }
  if (!options.screenshot.empty() && !screenshotSaved) {
    std::fprintf(stderr, "fenmark: the game ended before its last frame; no screenshot saved\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Fenmark: a start menu and a camera floating on the sea."};
  app.add_option("--frames", options.frames, "Run this many frames, then exit (0: until quit)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--click", options.clicks,
                 "Click the button with this label, one per frame from the second frame on");
  app.add_option("--screenshot", options.screenshot, "Save the last frame as this PNG file (needs --frames)");
  app.add_option("--width", options.width, "Window width")->check(CLI::Range(64, 7680));
  app.add_option("--height", options.height, "Window height")->check(CLI::Range(64, 4320));
  app.add_option("--font", options.font, "TrueType font for the interface");
  app.add_option("--sea", options.seaGraph,
                 "Kiln graph whose \"sea-ripples\" output shades the sea's ripples");
  app.add_flag("--stats", options.stats, "Print the final scene and frame times at exit");
  // This macro returns from main by itself on a parse error or --help.
  CLI11_PARSE(app, argc, argv);
  if (!options.screenshot.empty() && options.frames == 0) {
    std::fprintf(stderr, "fenmark: --screenshot needs --frames\n");
    return 1;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fenmark: %s\n", e.what());
    return 1;
  }
}
