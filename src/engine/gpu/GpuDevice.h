#pragma once

namespace Engine {

/// The process's OpenGL 3.3 core device. Without a host window it makes a headless context
/// through EGL on Mesa's surfaceless platform, on first use; a host that has made its own context
/// current (an SDL window) calls `UseCurrentContext` first and Kiln draws into that one.
class GpuDevice {
 public:
  /// Makes sure a GL context is current on this thread, creating the headless one if needed.
  /// Throws `Engine::Exception` naming the missing packages when no GL can be had.
  static void EnsureContext();
  /// Adopts the context the host made current (loads GL functions through it).
  static void UseCurrentContext();
  /// Whether a context has been made or adopted.
  static bool HasContext();
  /// "4.5 (Core Profile) Mesa 22.3.6" and the like.
  static const char* VersionString();
  static const char* RendererString();
};

}  // namespace Engine
