// preview: execute a graph once and render its maps on a mesh into PNG files.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "CliOptions.h"
#include "CommandList.h"
#include "KilnCli.h"
#include "PreviewCommands.h"
#include "PreviewSession.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#include "engine/gpu/RenderTexture.h"
#include "rendering/KPremitives.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSize = 4096;

// Accepts nothing around the number: spaces and a leading '+' are refused because from_chars takes
// neither, and infinities and NaN are refused by the isfinite test.
std::optional<float> ParseFloat(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

/// A finite number within [min, max] (above `min` when `aboveMin`).
CLI::Validator Number(float min, float max, bool aboveMin = false) {
  // The range text is made once and captured by value along with the limits, since the validator
  // is used long after this call has returned.
  std::ostringstream range;
  range << (aboveMin ? "(" : "[") << min << ", " << max << "]";
  return CLI::Validator(
      [=, text = range.str()](std::string& s) -> std::string {
        const auto v = ParseFloat(s);
        // With `aboveMin` the lower limit itself is refused: Number(0, 1000, true) rejects 0 and
        // accepts 1000. To CLI11 an empty result means that the value is valid.
        if (!v || *v > max || (aboveMin ? *v <= min : *v < min))
          return "'" + s + "' is not a number in " + text;
        return {};
      },
      "NUMBER");
}

/// The output's extension in lower case: ".png" or ".webp" are what preview writes.
std::string Extension(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return file.stem().empty() ? std::string() : extension;
}

/// A turntable goes round once in about four seconds, at most 50 frames a second.
int FrameMilliseconds(int frames) { return std::clamp(4000 / frames, 20, 1000); }

/// The file of frame `index` of `count`: FILE itself for one frame, else FILE's stem, "-", the
/// zero-padded index and ".png".
fs::path FrameFile(const fs::path& file, int index, int count) {
  if (count == 1) return file;
  std::ostringstream name;
  // The width is that of the highest index, so that names sort in frame order: 12 frames run from
  // "-00" to "-11", while 10 frames need one digit.
  name << file.stem().string() << '-' << std::setw(static_cast<int>(std::to_string(count - 1).size()))
       << std::setfill('0') << index << file.extension().string();
  return file.parent_path() / name.str();
}

/// Routes the engine's log lines onto the command's error stream.
class LogToStream {
 public:
  // Keeps a reference to the stream, which therefore has to outlive this object. Lines still
  // waiting at the end are written by the destructor.
  explicit LogToStream(std::ostream& err) : err_(err) {}
  ~LogToStream() { Flush(); }
  void Flush() {
    for (const auto& entry : capture_.Entries())
      err_ << (entry.level == Engine::Debug::Level::Error ? "error: " : "info: ") << entry.message << "\n";
    // Clearing after writing lets Flush be called at several points without printing a line twice.
    capture_.Clear();
  }

 private:
  std::ostream& err_;
  Engine::LogCapture capture_;
};

// Filled in by the argument parser and then read by RunPreview. One turntable frame means a single
// picture from the starting camera.
struct PreviewRun {
  PreviewOptions options;
  fs::path output;
  int turntable = 1;
};

int RunPreview(const PreviewRun& run, std::ostream& out, std::ostream& err) {
  // The extension is checked before the session is made, so a wrong file name is refused before
  // any loading or drawing.
  const bool webp = Extension(run.output) == ".webp";
  if (!webp && Extension(run.output) != ".png") {
    err << "error: --output: '" << run.output.string()
        << "' is not a .png or .webp file; see 'kiln preview --help'.\n";
    return kUsage;
  }
  // Declared outside the try block so that the handlers can flush it before printing their own
  // error, which keeps the engine's lines ahead of the message they led up to.
  LogToStream log(err);
  try {
    PreviewSession session(run.options);
    for (const std::string& line : session.MeshWarnings()) err << "warning: " << line << "\n";
    // The graph is loaded once, before the loop; the frames differ only in the camera's yaw.
    const std::string warning = session.Load(run.options.graph);
    log.Flush();
    if (!warning.empty()) err << "warning: " << warning << "\n";
    const auto mesh = session.Mesh();
    const Engine::Vector2Int size = run.options.size;
    auto target = std::make_shared<Engine::RenderTexture>(
        size.x, size.y, 0, Engine::RenderTextureFormat::ARGB32, Engine::RenderTextureReadWrite::sRGB);
    // A copy of the starting angle, because the loop overwrites the one in the settings. Working
    // each yaw out from this copy avoids adding up rounding errors over many frames.
    const Engine::Vector3 start = session.Settings().CameraAngle();
    std::vector<std::vector<std::uint8_t>> frames;
    for (int frame = 0; frame < run.turntable; ++frame) {
      // With 8 frames the yaw moves by 45 degrees, so frame 3 is at 135. The last frame is at 315
      // and not 360, so a looping animation does not show the starting view twice.
      session.Settings().SetCameraAngle({start.x, start.y + 360.0f * frame / run.turntable, start.z});
      session.Render(target, size);
      // All frames are drawn into the same target, so the pixels have to be read back before the
      // next Render call.
      std::vector<std::uint8_t> pixels = ReadPixels8(target);
      if (webp) {
        // A WebP animation is encoded from all its frames together, so their pixels stay in memory
        // until the loop ends. PNG frames are written one at a time, and those already written
        // remain if a later frame fails.
        frames.push_back(std::move(pixels));
        continue;
      }
      const fs::path file = FrameFile(run.output, frame, run.turntable);
      Engine::File::WriteAllBytes(
          file, Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(size.x, size.y, pixels)));
      // endl flushes the line, so a program reading the output learns of each picture as soon as
      // it is written.
      out << file.string() << std::endl;
    }
    Engine::Object::DestroyImmediate(target);
    if (webp) {
      std::vector<Engine::ImageView> views;
      for (const auto& pixels : frames) views.push_back(Engine::ImageView::Of(size.x, size.y, pixels));
      // 60 frames get 4000 / 60 = 66 ms each. At 300 frames the quotient of 13 is raised to 20 ms,
      // so one turn takes 6 seconds; a single frame is held to 1000 ms.
      Engine::File::WriteAllBytes(
          run.output, Engine::ImageConversion::EncodeToAnimatedWebP(views, FrameMilliseconds(run.turntable)));
      out << run.output.string() << std::endl;
    }
    return kSuccess;
  } catch (const UsageError& e) {
    // Bad arguments that come to light only while the session works still end with the usage code;
    // other exceptions end with kFailure.
    log.Flush();
    err << "error: " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    log.Flush();
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

}  // namespace

// The callbacks and bindings keep references into `options`, so it has to outlive the parsing. The
// default_str texts are only shown in the help; the values that apply are those already in
// `options`, so a change to a default has to be made in both places.
void AddPreviewOptions(CLI::App& command, PreviewOptions& options) {
  command.add_option("graph", options.graph, "Graph file")->required();
  command
      .add_option("--mesh", options.mesh,
                  "plane, cube, sphere, cylinder, torus, or a .gltf, .glb or .obj file")
      ->default_str(options.mesh);
  AddReadOption(command, "--size", "Picture size WxH (or N for NxN), 1..4096", "WxH",
                [&options](const std::string& text) -> std::string {
                  // The stored size is changed only once the text has passed the test, so a
                  // refused value leaves the default in place.
                  const auto size = ParseResolution(text);
                  if (!size || size->x > kMaxSize || size->y > kMaxSize)
                    return "'" + text + "' is not WxH with integers from 1 to " + std::to_string(kMaxSize);
                  options.size = *size;
                  return {};
                })
      ->default_str(std::to_string(options.size.x) + "x" + std::to_string(options.size.y));
  AddReadOption(command, "--camera", "Camera pitch (-90..90) and yaw in degrees", "PITCH,YAW",
                [&options](const std::string& text) -> std::string {
                  // Without a comma the yaw is absent and the text is refused. "10,20,30" is
                  // refused as well, because "20,30" is not a number. Only the pitch is limited;
                  // the yaw may be any finite number.
                  const auto comma = text.find(',');
                  const auto pitch = ParseFloat(text.substr(0, comma));
                  const auto yaw =
                      comma == std::string::npos ? std::nullopt : ParseFloat(text.substr(comma + 1));
                  if (!pitch || !yaw || *pitch < -90 || *pitch > 90)
                    return "'" + text + "' is not PITCH,YAW with a pitch from -90 to 90";
                  options.camera = Engine::Vector2(*pitch, *yaw);
                  return {};
                })
      ->default_str("30,0");
  command.add_option("--distance", options.distance, "Camera distance from the mesh")
      ->check(Number(0, 1000, true))
      ->default_str("1");
  command
      .add_option("--light-angle", options.lightAngle, "Turn of the lights about the vertical axis, degrees")
      ->check(Number(-1e6f, 1e6f))
      ->default_str("0");
  command.add_option("--tessellation", options.tessellation, "Subdivision level of the mesh")
      ->check(CLI::Range(1, 64))
      ->default_str("16");
  command.add_option("--displacement", options.displacement, "Displacement strength")
      ->check(Number(0, 1))
      ->default_str("1");
  AddResourcesOption(command, options.resourceRoots);
  AddResolutionOption(command, options.resolution,
                      "Texture size WxH (or N for NxN) instead of the stored one, up to 4096");
  AddSetOption(command, options.sets);
  AddSeedOption(command, options.seed);
  // As a transform, IsMember replaces the typed word with the spelling in the list, so "Sky" is
  // stored as "sky" and later code can compare exactly.
  command.add_option("--environment", options.environment, "Light around the mesh: studio, sky or none")
      ->transform(CLI::IsMember({"studio", "sky", "none"}, CLI::ignore_case))
      ->default_str(options.environment);
  command.add_option("--exposure", options.exposure, "Stops of exposure, -10..10: each doubles the light")
      ->check(Number(-10, 10))
      ->default_str("0");
}

CommandEntry AddPreviewCommand(CLI::App& app) {
  // The parser writes into this object after the function has returned, and the callback's share
  // of it keeps it alive until the run.
  auto run = std::make_shared<PreviewRun>();
  auto* command = app.add_subcommand(
      "preview", "Execute a graph and render its maps on a lit, displaced mesh (PNG or WebP).");
  AddPreviewOptions(*command, run->options);
  command->add_option("-o,--output", run->output, "PNG or WebP file to write")->required();
  // The lower limit of 1 also protects the divisions by the number of frames, in the yaw of each
  // frame and in the frame time.
  command
      ->add_option("--turntable", run->turntable,
                   "Render this many frames around the mesh: an animated FILE.webp, or FILE-<n>.png")
      ->check(CLI::Range(1, 3600))
      ->default_str("1");
  return {command, [run](const CommandStreams& io) { return RunPreview(*run, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
