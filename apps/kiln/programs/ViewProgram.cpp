// kiln-view: the preview in an SDL window that follows the graph file as it is saved. kiln runs
// this program for `kiln view`, so that no other command links SDL.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ostream>

#include "KilnCli.h"
#include "PreviewSession.h"
#include "ViewCommand.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#include "engine/Stopwatch.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "engine/platform/SdlWindow.h"
#include "rendering/KPremitives.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

/// Degrees the camera or the lights turn per pixel dragged.
constexpr float kDegreesPerPixel = 0.4f;
/// How often the graph file is looked at, in seconds.
constexpr double kWatchInterval = 0.2;

/// What identifies a version of a file on disk; equal stamps mean nothing was saved in between.
struct FileStamp {
  fs::file_time_type time{};
  std::uintmax_t size = 0;
  bool exists = false;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const fs::path& file) {
  std::error_code error;
  FileStamp stamp;
  stamp.time = fs::last_write_time(file, error);
  if (error) return {};
  stamp.size = fs::file_size(file, error);
  stamp.exists = !error;
  return stamp;
}

struct Input {
  bool quit = false;
  /// Something that changes the picture happened: a drag, the wheel, a mesh key, a window event.
  bool changed = false;
};

/// Applies the pointer, wheel and keys to the settings.
Input HandleEvents(KView3DEnvironmentSettings& settings, bool hasCustomMesh) {
  Input input;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        input.quit = true;
        break;
      case SDL_WINDOWEVENT:
        input.changed = true;
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) {
          const Engine::Vector2 drag(e.motion.xrel * kDegreesPerPixel, e.motion.yrel * kDegreesPerPixel);
          if (SDL_GetModState() & KMOD_SHIFT)
            settings.RotateLight(drag);
          else
            settings.RotateCamera(drag);
          input.changed = true;
        }
        break;
      case SDL_MOUSEWHEEL: {
        const float distance = settings.GetCameraDistance() * std::pow(0.9f, static_cast<float>(e.wheel.y));
        settings.SetCameraDistance(std::clamp(distance, 0.05f, 50.0f));
        input.changed = true;
        break;
      }
      case SDL_KEYDOWN: {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_ESCAPE) input.quit = true;
        if (key >= SDLK_1 && key <= SDLK_6) {
          const auto type = static_cast<KPremitives::KMeshType>(key - SDLK_1);
          if (type != KPremitives::KMeshType::Custom || hasCustomMesh) settings.SetMeshType(type);
          input.changed = true;
        }
        break;
      }
      default:
        break;
    }
  }
  return input;
}

std::string Title(const fs::path& graph, const std::string& problem) {
  const std::string name = "Kiln - " + graph.filename().string();
  return problem.empty() ? name : name + " - " + problem;
}

}  // namespace

int RunView(const ViewRun& run, std::ostream& out, std::ostream& err) {
  try {
    // 8-bit RGBA like the preview's picture, which is then resolved straight into the window.
    Engine::SdlWindow window({.title = "Kiln",
                              .size = run.options.size,
                              .vsync = run.frames == 0,
                              .alphaBits = 8,
                              .unseenMessage =
                                  "kiln view needs a display, and none could be opened (is DISPLAY or "
                                  "WAYLAND_DISPLAY set?); kiln preview draws the same picture without "
                                  "one, or run it under a virtual X server: xvfb-run -a kiln view ..."});
    PreviewSession session(run.options);
    for (const std::string& line : session.MeshWarnings()) err << "warning: " << line << "\n";
    const bool hasCustomMesh = session.Settings().MeshType() == KPremitives::KMeshType::Custom;
    std::string problem;
    // A graph that cannot be shown keeps the last good picture on screen; the title and the
    // error stream say why, once per save.
    auto load = [&] {
      Engine::LogCapture capture;
      try {
        const std::string warning = session.Load(run.options.graph);
        for (const auto& line : capture.Errors()) err << "error: " << line << "\n";
        if (!warning.empty()) err << "warning: " << warning << "\n";
        problem = warning.empty() ? "" : "neutral material";
        out << "loaded " << run.options.graph.string() << std::endl;
      } catch (const std::exception& e) {
        for (const auto& line : capture.Errors()) err << "error: " << line << "\n";
        err << "error: " << e.what() << std::endl;
        problem = std::string("error: ") + e.what();
      }
      window.SetTitle(Title(run.options.graph, problem));
    };
    FileStamp stamp = StampOf(run.options.graph);
    load();

    Engine::Stopwatch clock = Engine::Stopwatch::StartNew();
    double lastWatch = 0;
    bool changed = true;
    bool screenshotSaved = false;
    std::vector<double> frameMs, drawMs;
    for (long frame = 0; run.frames == 0 || frame < run.frames;) {
      const double start = clock.ElapsedSeconds();
      const Input input = HandleEvents(session.Settings(), hasCustomMesh);
      if (input.quit) break;
      changed = changed || input.changed;
      if (start - lastWatch >= kWatchInterval) {
        lastWatch = start;
        if (const FileStamp now = StampOf(run.options.graph); now != stamp) {
          stamp = now;
          load();
          changed = true;
        }
      }
      // An unchanged picture is not drawn again, so that a viewer left open costs nothing; a
      // scripted run draws every frame.
      if (!changed && run.frames == 0) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(kWatchInterval * 1000 / 2));
        continue;
      }
      changed = false;
      const Engine::Vector2Int size = window.DrawableSize();
      Engine::GpuDevice::SetDefaultFramebufferSize(size.x, size.y);
      session.Render(nullptr, size);
      if (run.frames && frame + 1 == run.frames && !run.screenshot.empty()) {
        Engine::Texture2D pixels(size.x, size.y, Engine::TextureFormat::RGBA32, false, true);
        pixels.ReadPixels({0, 0, static_cast<float>(size.x), static_cast<float>(size.y)}, 0, 0);
        Engine::File::WriteAllBytes(run.screenshot, Engine::ImageConversion::EncodeToPNG(pixels.View()));
        out << run.screenshot.string() << std::endl;
        screenshotSaved = true;
      }
      // With --stats the drawing is waited for, so that it is told apart from presenting.
      if (run.stats) Engine::GL::Finish();
      const double drawn = clock.ElapsedSeconds();
      window.Present();
      Engine::EndOfFrame();
      drawMs.push_back((drawn - start) * 1e3);
      frameMs.push_back((clock.ElapsedSeconds() - start) * 1e3);
      ++frame;
    }
    if (run.stats && frameMs.size() > 1) {
      // The first frames compile the shader and subdivide the mesh; they are left out.
      const std::size_t warm = std::min<std::size_t>(frameMs.size() - 1, 10);
      auto mean = [warm](const std::vector<double>& ms) {
        double sum = 0;
        for (std::size_t i = warm; i < ms.size(); ++i) sum += ms[i];
        return sum / static_cast<double>(ms.size() - warm);
      };
      const double frameMean = mean(frameMs);
      out << "frames: " << frameMs.size() << ", mean " << frameMean << " ms (drawing " << mean(drawMs)
          << " ms), fps " << 1000.0 / frameMean << std::endl;
    }
    // A scripted run closed before its last frame did not do what it was asked: saying so keeps a
    // script from taking a missing picture for a fresh one.
    if (!run.screenshot.empty() && !screenshotSaved) {
      err << "error: the window closed before its last frame; no screenshot saved\n";
      return kFailure;
    }
    return kSuccess;
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

}  // namespace Quorvel::Kiln::Cli

int main(int argc, char** argv) {
  Quorvel::Kiln::Cli::viewRunHere = Quorvel::Kiln::Cli::RunView;
  return Quorvel::Kiln::Cli::Run(argc, argv);
}
