// GPU costs on the machine's driver (llvmpipe here): starting the device, compiling a program
// with Mesa's on-disk shader cache cold and warm, full-target passes, readback and copies.
//
// Start-up and first draws happen once per process, so those benchmarks run this program again
// as a child per iteration (see `ChildStep`) and use the time the child measured itself, without
// process start and library loading.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Guid.h"
#include "engine/Stopwatch.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/Graphics.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Engine::GpuDevice;
using Engine::Graphics;
using Engine::Material;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;
using Engine::Shader;
using Engine::Texture2D;
using Engine::TextureFormat;

constexpr const char* kChildVariable = "KILN_GPU_BENCH_CHILD";
constexpr int kSide = 2048;

/// A pass as cheap as a node's can be: every pixel computed from its coordinate, no texture read.
constexpr const char* kGradientShader = R"(
out vec4 fragColor;
#fragment
void main() { fragColor = vec4(v_uv, 0.5, 1.0); }
)";

// ---- the child's side --------------------------------------------------------------------------

void DrawAndFinish(const std::shared_ptr<RenderTexture>& target, Material& material) {
  Graphics::Blit(nullptr, target, material, 0);
  Engine::GL::Finish();
}

/// One measured step, in seconds. "egl" starts the device. "<when>:<program>" starts it untimed
/// and times the first draw of a program into a small target until it has finished; the program
/// is the engine's copy ("copy") or the game's water, the largest shader the library has
/// ("water"). `when` is "first" for the first draw of the process, or "next" for one that follows
/// a draw of another program, which leaves out what the driver does once per process.
double ChildStep(const std::string& step) {
  if (step == "egl") {
    auto watch = Engine::Stopwatch::StartNew();
    GpuDevice::EnsureContext();
    return watch.ElapsedSeconds();
  }
  GpuDevice::EnsureContext();
  auto target = std::make_shared<RenderTexture>(64, 64, 0, RenderTextureFormat::ARGB32);
  target->Create();
  if (step.starts_with("next:")) {
    Material other(Shader::FromSource("Bench/Other", kGradientShader));
    DrawAndFinish(target, other);
  }
  Material material(Shader::Find(step.ends_with(":water") ? "Fenmark/FenmarkWater" : "Hidden/BlitCopy"));
  auto watch = Engine::Stopwatch::StartNew();
  DrawAndFinish(target, material);
  const double seconds = watch.ElapsedSeconds();
  RenderTexture::SetActive(nullptr);
  return seconds;
}

/// Runs before main in a child: does its step, prints the seconds and ends the process. The
/// context is destroyed first so that Mesa finishes writing its shader cache.
[[maybe_unused]] const bool kIsChild = [] {
  const char* step = std::getenv(kChildVariable);
  if (!step) return false;
  int status = 0;
  try {
    std::printf("%.9f\n", ChildStep(step));
    GpuDevice::ContextLost();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  std::fflush(stdout);
  std::exit(status);
}();

// ---- the parent's side -------------------------------------------------------------------------

/// Runs this program as a child doing `step` with `cacheDir` as Mesa's shader cache; the seconds
/// the child measured, or a negative number when it failed.
double RunChild(const std::string& step, const fs::path& cacheDir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MESA_SHADER_CACHE", 17) != 0) env.emplace_back(*e);
  env.push_back(std::string(kChildVariable) + "=" + step);
  env.push_back("MESA_SHADER_CACHE_DIR=" + cacheDir.string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};

  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
  return std::strtod(text.c_str(), nullptr);
}

/// A fresh cache folder, removed afterwards.
struct CacheDir {
  fs::path path = fs::temp_directory_path() / ("kiln-bench-cache-" + Engine::Guid::NewGuid().ToString());
  CacheDir() { fs::create_directories(path); }
  ~CacheDir() { fs::remove_all(path); }
  void Empty() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
};

void RunChildren(benchmark::State& state, const std::string& step, bool warm) {
  CacheDir cache;
  // Two runs fill the cache and let the first finish writing it before the second reads.
  if (warm)
    for (int i = 0; i < 2; ++i) RunChild(step, cache.path);
  for (auto _ : state) {
    if (!warm) cache.Empty();
    const double seconds = RunChild(step, cache.path);
    if (seconds < 0) {
      state.SkipWithError("the child process failed; run it alone to see why");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

/// Device start-up in a fresh process: loading the driver, the EGL display and a 3.3 core context.
void BM_EglStartup(benchmark::State& state) { RunChildren(state, "egl", true); }
BENCHMARK(BM_EglStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

/// The first draw of a program in a fresh process, with the shader cache empty or filled; as the
/// process's first draw or after a draw of another program.
void BM_FirstDraw(benchmark::State& state) {
  const bool water = state.range(0) != 0;
  const bool warm = state.range(1) != 0;
  const bool next = state.range(2) != 0;
  state.SetLabel(std::string(water ? "FenmarkWater" : "BlitCopy") + (warm ? ", warm cache" : ", cold cache") +
                 (next ? ", after another program" : ", first in process"));
  RunChildren(state, std::string(next ? "next:" : "first:") + (water ? "water" : "copy"), warm);
}
BENCHMARK(BM_FirstDraw)
    ->ArgNames({"water", "warm", "next"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- in-process costs --------------------------------------------------------------------------

RenderTextureFormat FormatOf(int64_t isFloat) {
  return isFloat ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32;
}

const char* FormatName(int64_t isFloat) { return isFloat ? "RGBA32F" : "RGBA8"; }

std::shared_ptr<RenderTexture> Target(int side, int64_t isFloat) {
  auto target = std::make_shared<RenderTexture>(side, side, 0, FormatOf(isFloat));
  target->Create();
  return target;
}

Material& GradientMaterial() {
  static Material material(Shader::FromSource("Bench/Gradient", kGradientShader));
  return material;
}

/// One full-target pass of the cheapest shader, waited for: the fixed cost of a draw at small
/// sizes, the fill rate at large ones.
void BM_FullTargetPass(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  auto target = Target(side, state.range(1));
  Material& material = GradientMaterial();
  Graphics::Blit(nullptr, target, material, 0);  // compiles the program
  Engine::GL::Finish();
  for (auto _ : state) {
    Graphics::Blit(nullptr, target, material, 0);
    Engine::GL::Finish();
  }
  RenderTexture::SetActive(nullptr);
  state.SetLabel(FormatName(state.range(1)));
  state.SetItemsProcessed(state.iterations() * side * side);
  Engine::Object::DestroyImmediate(target);
}
BENCHMARK(BM_FullTargetPass)
    ->ArgNames({"side", "float"})
    ->ArgsProduct({{16, kSide}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const char* RenderFormatName(RenderTextureFormat format) {
  switch (format) {
    case RenderTextureFormat::ARGBFloat:
      return "RGBA32F";
    case RenderTextureFormat::ARGBHalf:
      return "RGBA16F";
    case RenderTextureFormat::RFloat:
      return "R32F";
    case RenderTextureFormat::R8:
      return "R8";
    case RenderTextureFormat::R16:
      return "R16";
    case RenderTextureFormat::ARGB32:
      break;
  }
  return "RGBA8";
}

/// `Texture2D::ReadPixels` of a whole 2048 x 2048 target (format by its engine number) into a CPU
/// texture of 8-bit or float samples. A four-channel target of the texture's depth is read
/// straight into it; every other pair is read as the target stores it and widened on the CPU.
void BM_ReadPixels(benchmark::State& state) {
  const auto format = static_cast<RenderTextureFormat>(state.range(0));
  const bool intoFloat = state.range(1) != 0;
  auto target = std::make_shared<RenderTexture>(kSide, kSide, 0, format);
  Graphics::Blit(nullptr, target, GradientMaterial(), 0);
  Texture2D texture(kSide, kSide, intoFloat ? TextureFormat::RGBAFloat : TextureFormat::RGBA32, false, true);
  RenderTexture::SetActive(target);
  Engine::GL::Finish();
  for (auto _ : state) {
    texture.ReadPixels({0, 0, kSide, kSide}, 0, 0);
    benchmark::DoNotOptimize(intoFloat ? static_cast<void*>(texture.PixelsFloat().data())
                                       : texture.Pixels8().data());
  }
  RenderTexture::SetActive(nullptr);
  state.SetLabel(std::string(RenderFormatName(format)) + " into " + (intoFloat ? "RGBAFloat" : "RGBA32"));
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
  Engine::Object::DestroyImmediate(target);
}
BENCHMARK(BM_ReadPixels)
    ->ArgNames({"target_format", "texture_float"})
    ->ArgsProduct({{0, 11, 14, 16, 28}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// `Graphics::Blit` of a 2048 x 2048 render texture into another of the same format, waited for.
void BM_Blit(benchmark::State& state) {
  auto source = Target(kSide, state.range(0));
  auto dest = Target(kSide, state.range(0));
  Graphics::Blit(nullptr, source, GradientMaterial(), 0);
  Graphics::Blit(source, dest);
  Engine::GL::Finish();
  for (auto _ : state) {
    Graphics::Blit(source, dest);
    Engine::GL::Finish();
  }
  RenderTexture::SetActive(nullptr);
  state.SetLabel(FormatName(state.range(0)));
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
  Engine::Object::DestroyImmediate(source);
  Engine::Object::DestroyImmediate(dest);
}
BENCHMARK(BM_Blit)->ArgName("float")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Uploading a 2048 x 2048 CPU texture (`Apply` after its pixels changed), waited for.
void BM_TextureApply(benchmark::State& state) {
  Texture2D texture(kSide, kSide, state.range(0) ? TextureFormat::RGBAFloat : TextureFormat::RGBA32, false,
                    true);
  texture.Apply(false);
  for (auto _ : state) {
    texture.Apply(false);
    Engine::GL::Finish();
  }
  state.SetLabel(state.range(0) ? "RGBAFloat" : "RGBA32");
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * (state.range(0) ? 16 : 4));
}
BENCHMARK(BM_TextureApply)->ArgName("float")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
