#pragma once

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
