#pragma once

#include <optional>

namespace Engine {

/// The OpenGL device every texture, shader and draw goes through: one GL 3.3 core context,
/// current on the main thread.
///
/// Without a host the device makes its own headless context on first use (EGL on Mesa's
/// surfaceless platform, render targets are framebuffer objects), so commands and tests need no
/// display. A host that owns a window makes its context current and calls `UseCurrentContext`
/// before any GPU work; an EGL context that is already current is adopted without that call.
class GpuDevice {
 public:
  /// Makes sure a context is current, creating the headless one when there is none. Throws
  /// `Exception` naming the Debian packages to install when no GL 3.3 context can be had, and
  /// `InvalidOperationException` when called from a thread other than the device's.
  static void EnsureContext();
  /// `EnsureContext` for a caller that knows how much each draw has to do: Mesa's CPU driver
  /// (llvmpipe) is made to rasterize with `threads` worker threads (0: on this thread alone)
  /// unless the user chose a count with LP_NUM_THREADS. The driver reads it only while the
  /// context is made, so nothing changes when a context is already in use; other drivers ignore
  /// it. The environment is left as it was. Returns the count given when the context is made with
  /// it by llvmpipe, nothing otherwise.
  static std::optional<int> EnsureContextWithCpuThreads(int threads);
  /// Begins making the headless context of `EnsureContextWithCpuThreads` on a thread of its own,
  /// so that the driver loads (most of a small render's start) while the caller goes on with CPU
  /// work: reading graphs, decoding pictures. The first GPU work, or `EnsureContextWithCpuThreads`
  /// (which then returns what it would have), waits for it and makes it current on the calling
  /// thread, which becomes the device's. Nothing is begun when a context is in use or current; a
  /// failure is thrown by that first GPU work. LP_NUM_THREADS stays set until then.
  static void StartContextWithCpuThreads(int threads);

  /// Adopts the context the host made current on this thread; its default framebuffer (the
  /// window) is `width` x `height`, or the current viewport's size when not given. Throws
  /// `InvalidOperationException` when a different context is already in use.
  static void UseCurrentContext();
  static void UseCurrentContext(int width, int height);
  /// Tells the device the window's new size.
  static void SetDefaultFramebufferSize(int width, int height);
  /// The host is about to destroy its context: every GPU object forgets its GL resources (their
  /// contents are lost) and the next GPU work starts afresh.
  static void ContextLost();

  /// Whether draws can combine with the target by a logical operation (glLogicOp): desktop GL
  /// can, WebGL2 cannot, and then shaders blend logically themselves.
  static bool HasLogicalBlending();

  /// True once a context is in use.
  static bool HasContext();
  /// True when the default framebuffer is a host's window (never for the headless context).
  static bool HasWindow();
  static int DefaultFramebufferWidth();
  static int DefaultFramebufferHeight();

  /// GL_RENDERER and GL_VERSION of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  static const char* RendererString();
  static const char* VersionString();
};

}  // namespace Engine
