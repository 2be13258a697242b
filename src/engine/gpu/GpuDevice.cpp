/*
 * Gets an OpenGL context current on one thread and records it in the shared `GpuState`. The
 * context is one a helper thread began early, an EGL context already current on the caller, or a
 * new headless one. `Start` then notes the owning thread, checks the version and sets the fixed GL
 * state; later calls to `EnsureContext` only check the thread. Creating a context and making it
 * current are separate steps, so the slow driver load can run elsewhere while the calling thread
 * ends up as the owner.
 */
#include "engine/gpu/GpuDevice.h"

#include <epoxy/egl.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevices.h"
#include "engine/gpu/GpuInternal.h"

namespace Engine {

namespace {

constexpr const char* kPackageHint = " Install the Debian packages libegl1 and libgl1-mesa-dri.";

[[noreturn]] void NoGl(const std::string& why) {
  throw Exception("No OpenGL 3.3 context could be created: " + why + "." + kPackageHint);
}

void ReadLimits() {
  auto& gpu = Gpu();
  // epoxy reports a version as ten times the major number plus the minor: 3.3 is 33 and passes,
  // 3.2 is 32 and throws, as does any OpenGL ES context.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    throw Exception("The current GL context is not OpenGL 3.3 core or newer (it is " +
                    std::string(GpuDevice::VersionString()) + ").");
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gpu.maxTextureSize);
  gpu.hasMirrorOnce =
      epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  // Single-channel and float rows are not multiples of 4 bytes in general.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Clockwise on the target is front-facing, and values are written exactly as shaded.
  glFrontFace(GL_CW);
  glDisable(GL_DITHER);
}

/// A headless display and context, made without making it current: any thread may make it.
struct HeadlessContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

HeadlessContext MakeHeadlessContext() {
  if (!epoxy_has_egl()) NoGl("libEGL.so.1 is not installed");
  EGLDisplay display = OpenHeadlessDisplay();
  if (display == EGL_NO_DISPLAY) NoGl("EGL has no surfaceless platform or could not be initialised");
  if (!eglBindAPI(EGL_OPENGL_API)) NoGl("EGL offers no desktop OpenGL");
  EGLContext context = CreateCoreContext(display);
  if (context == EGL_NO_CONTEXT) NoGl("EGL refused a 3.3 core context (no GL driver?)");
  return {display, context};
}

/// Makes `made` current on this thread, as the device's own context.
void MakeCurrent(const HeadlessContext& made) {
  // The API is the thread's: the one that made the context may not be this one.
  eglBindAPI(EGL_OPENGL_API);
  if (!eglMakeCurrent(made.display, EGL_NO_SURFACE, EGL_NO_SURFACE, made.context)) {
    // `GpuState` does not hold the context yet, so nothing else could destroy it after this
    // failure.
    eglDestroyContext(made.display, made.context);
    NoGl("the context could not be made current without a surface");
  }
  auto& gpu = Gpu();
  gpu.display = made.display;
  gpu.context = made.context;
  gpu.ownsContext = true;
  gpu.hasWindow = false;
}

void CreateHeadlessContext() { MakeCurrent(MakeHeadlessContext()); }

constexpr const char* kThreads = "LP_NUM_THREADS";

/// The headless context `StartContextWithCpuThreads` is making on a thread of its own.
struct PendingContext {
  std::thread maker;
  HeadlessContext made;
  std::exception_ptr failure;
  /// Whether LP_NUM_THREADS was set to `threads` for it (and is to be taken away again).
  bool threadsSet = false;
  int threads = 0;
  // Destroying a joinable `std::thread` ends the process, so a program that exits without any GPU
  // work still waits for the maker here.
  ~PendingContext() {
    if (maker.joinable()) maker.join();
  }
};

PendingContext& Pending() {
  static PendingContext pending;
  return pending;
}

/// Waits for a context being made and makes it current here. Whether there was one.
bool FinishPendingContext() {
  auto& pending = Pending();
  // A joinable thread is the only sign that a context is pending; the join below clears it, so a
  // second call returns false.
  if (!pending.maker.joinable()) return false;
  pending.maker.join();
  // The driver has read the variable once the maker is joined. Removing it before the rethrow
  // restores the environment after a failure too.
  if (pending.threadsSet) unsetenv(kThreads);
  if (pending.failure) std::rethrow_exception(std::exchange(pending.failure, nullptr));
  MakeCurrent(pending.made);
  return true;
}

bool EglContextIsCurrent() { return epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT; }

void Start(bool adopted) {
  auto& gpu = Gpu();
  gpu.thread = std::this_thread::get_id();
  // Set before `ReadLimits`, whose error message calls `VersionString`: with `ready` still false
  // that would enter `EnsureContext` again. A failure takes it back.
  gpu.ready = true;
  try {
    ReadLimits();
  } catch (...) {
    gpu.ready = false;
    throw;
  }
  if (adopted) gpu.hasWindow = true;
}

}  // namespace

void GpuDevice::EnsureContext() {
  auto& gpu = Gpu();
  if (gpu.ready) {
    if (std::this_thread::get_id() != gpu.thread)
      throw InvalidOperationException("GPU work must run on the thread that created the GPU device.");
    return;
  }
  // A pending context comes first, so one that was begun is never left behind in favour of
  // another.
  if (FinishPendingContext()) {
    Start(false);
    return;
  }
  if (EglContextIsCurrent()) {
    gpu.context = eglGetCurrentContext();
    gpu.ownsContext = false;
    Start(false);
    return;
  }
  CreateHeadlessContext();
  Start(false);
}

void GpuDevice::StartContextWithCpuThreads(int threads) {
  auto& pending = Pending();
  if (Gpu().ready || pending.maker.joinable() || EglContextIsCurrent()) return;
  // A count the user set is kept, and `threadsSet` false then stops it being removed later. The
  // variable must be set before the thread starts, because the maker's driver load reads it.
  pending.threadsSet = !std::getenv(kThreads);
  pending.threads = threads;
  if (pending.threadsSet) setenv(kThreads, std::to_string(threads).c_str(), 1);
  pending.maker = std::thread([&pending] {
    try {
      pending.made = MakeHeadlessContext();
    } catch (...) {
      // An exception leaving a thread function would end the process, so it is kept for
      // `FinishPendingContext` to rethrow on the caller's thread.
      pending.failure = std::current_exception();
    }
  });
}

std::optional<int> GpuDevice::EnsureContextWithCpuThreads(int threads) {
  if (Pending().maker.joinable()) {
    const bool threadsSet = Pending().threadsSet;
    // The count given at the start wins: begun with 4 and asked here for 8, the result is 4,
    // provided llvmpipe is the renderer.
    threads = Pending().threads;
    EnsureContext();
    if (!threadsSet || std::string_view(RendererString()).find("llvmpipe") == std::string_view::npos)
      return std::nullopt;
    return threads;
  }
  if (Gpu().ready || EglContextIsCurrent() || std::getenv(kThreads)) {
    EnsureContext();
    return std::nullopt;
  }
  setenv(kThreads, std::to_string(threads).c_str(), 1);
  try {
    EnsureContext();
  } catch (...) {
    unsetenv(kThreads);
    throw;
  }
  unsetenv(kThreads);
  if (std::string_view(RendererString()).find("llvmpipe") == std::string_view::npos) return std::nullopt;
  return threads;
}

void GpuDevice::UseCurrentContext() {
  UseCurrentContext(0, 0);
  // Passing 0, 0 leaves the size alone, so the viewport is read only when no size was recorded
  // before.
  if (Gpu().defaultWidth == 0) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    SetDefaultFramebufferSize(viewport[2], viewport[3]);
  }
}

void GpuDevice::UseCurrentContext(int width, int height) {
  auto& gpu = Gpu();
  void* current = EglContextIsCurrent() ? eglGetCurrentContext() : nullptr;
  if (gpu.ready) {
    // Calling again with the same adopted context is allowed and just updates the size. A host
    // context that EGL does not know gives null for `current` and cannot be compared, so it is
    // accepted.
    if (gpu.ownsContext || (current && current != gpu.context)) {
      throw InvalidOperationException(
          "GpuDevice::UseCurrentContext must be called before the first GPU work, while no other "
          "context is in use.");
    }
  } else {
    gpu.context = current;
    gpu.ownsContext = false;
    Start(true);
  }
  if (width > 0 && height > 0) SetDefaultFramebufferSize(width, height);
}

void GpuDevice::ContextLost() {
  auto& gpu = Gpu();
  if (gpu.ownsContext) {
    eglMakeCurrent(static_cast<EGLDisplay>(gpu.display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(static_cast<EGLDisplay>(gpu.display), static_cast<EGLContext>(gpu.context));
  }
  // The generation outlives the reset: going from 1 to 2 makes handles tagged 1 stop being live. A
  // fresh state alone would start at 1 again, and their stale names would look valid.
  const int generation = gpu.generation + 1;
  gpu = GpuState();
  gpu.generation = generation;
}

}  // namespace Engine
