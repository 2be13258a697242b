// The GPU device of the web build: a WebGL2 context on the module's canvas in place of the
// headless EGL one. Everything past the context (textures, programs, draws) is the shared GL code.
#include <emscripten/html5.h>

#include <cstdint>
#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuDevices.h"
#include "engine/gpu/GpuInternal.h"

namespace Engine {

namespace {

/// The canvas emscripten's GL layer knows as Module.canvas; the JavaScript side makes one that
/// is never shown, since every target is a framebuffer object.
constexpr const char* kCanvas = "#canvas";

// The device state keeps a context as a pointer, as it keeps an EGL one.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE Handle(void* context) {
  return static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context));
}

void* Pointer(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
}

[[noreturn]] void NoGl(const std::string& why) {
  throw Exception("No WebGL2 context could be created: " + why + ".");
}

// Float targets: rendering into them, blending into them and filtering them are each an extension
// in WebGL2, all three core in GL 3.3; so are 16-bit normalised textures. Without one, a target
// that needs it is refused when made (RenderTexture::Create says which).
void EnableExtensions(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) {
  for (const char* extension :
       {"EXT_color_buffer_float", "EXT_float_blend", "OES_texture_float_linear", "EXT_texture_norm16"})
    emscripten_webgl_enable_extension(context, extension);
}

void ReadLimits() {
  auto& gpu = Gpu();
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gpu.maxTextureSize);
  gpu.hasMirrorOnce = false;
  gpu.hasLogicOps = false;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glFrontFace(GL_CW);
  glDisable(GL_DITHER);
}

void CreateContext() {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = true;
  attributes.depth = true;
  attributes.stencil = false;
  attributes.antialias = false;
  attributes.premultipliedAlpha = false;
  attributes.preserveDrawingBuffer = false;
  attributes.enableExtensionsByDefault = false;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0)
    NoGl("the browser offers no WebGL2 on this canvas (error " + std::to_string(context) + ")");
  if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    emscripten_webgl_destroy_context(context);
    NoGl("the context could not be made current");
  }
  auto& gpu = Gpu();
  gpu.context = Pointer(context);
  gpu.ownsContext = true;
  gpu.hasWindow = false;
  EnableExtensions(context);
}

}  // namespace

void GpuDevice::EnsureContext() {
  auto& gpu = Gpu();
  if (gpu.ready) {
    // A lost context takes every GL call without a word and draws nothing: said, not drawn black.
    if (emscripten_is_webgl_context_lost(Handle(gpu.context)))
      throw Exception(
          "The browser has taken the WebGL context away (a GPU reset, or too many contexts in the "
          "page); reload the page to draw again.");
    return;
  }
  CreateContext();
  gpu.ready = true;
  ReadLimits();
}

// The browser runs one thread here and draws as it will: there are no driver threads to choose.
std::optional<int> GpuDevice::EnsureContextWithCpuThreads(int) {
  EnsureContext();
  return std::nullopt;
}

void GpuDevice::StartContextWithCpuThreads(int) {}

void GpuDevice::UseCurrentContext() { UseCurrentContext(0, 0); }

void GpuDevice::UseCurrentContext(int width, int height) {
  auto& gpu = Gpu();
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context();
  if (gpu.ready) {
    if (gpu.ownsContext || Pointer(current) != gpu.context)
      throw InvalidOperationException(
          "GpuDevice::UseCurrentContext must be called before the first GPU work, while no other "
          "context is in use.");
  } else {
    if (current <= 0) NoGl("no WebGL context is current");
    gpu.context = Pointer(current);
    gpu.ownsContext = false;
    gpu.hasWindow = true;
    EnableExtensions(current);
    gpu.ready = true;
    ReadLimits();
  }
  if (width > 0 && height > 0) SetDefaultFramebufferSize(width, height);
}

void GpuDevice::ContextLost() {
  auto& gpu = Gpu();
  if (gpu.ownsContext) emscripten_webgl_destroy_context(Handle(gpu.context));
  const int generation = gpu.generation + 1;
  gpu = GpuState();
  gpu.generation = generation;
}

// A browser gives one GPU, its own choice: there is no list to choose from.
std::vector<GpuDeviceInfo> ListGpuDevices() { return {}; }

void SelectGpuDevice(std::optional<int> index) {
  if (index) throw Exception("A web page cannot choose its GPU device: the browser does.");
}

}  // namespace Engine
