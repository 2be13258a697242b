#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Engine {

/// One EGL device the headless context can be made on.
struct GpuDeviceInfo {
  /// The device's place in EGL's list, as `--device` and KILN_DEVICE name it.
  int index = 0;
  /// GL_VENDOR, GL_RENDERER and GL_VERSION of a context made on it (empty when none could be made,
  /// with `problem` saying why).
  std::string vendor;
  std::string renderer;
  std::string driver;
  /// The DRM device file, empty for a device that has none (a software renderer).
  std::string deviceFile;
  bool software = false;
  std::string problem;
};

/// The EGL devices of the machine, each opened briefly to read its strings. Empty when EGL cannot
/// enumerate devices (EGL_EXT_device_enumeration). Call before the GPU device has a context.
std::vector<GpuDeviceInfo> ListGpuDevices();

/// Chooses the device the headless context is made on, by its index in `ListGpuDevices`. Without a
/// choice KILN_DEVICE is read; without that, the first device that is not a software renderer is
/// taken, and when there is none, the context is made as on a machine without devices. Takes
/// effect when the context is made; throws `InvalidOperationException` once it has been.
void SelectGpuDevice(std::optional<int> index);

/// The EGL display for the headless context on the chosen device, initialised; the default
/// display of Mesa's surfaceless platform when no device is chosen or found. Throws `Exception`
/// for a chosen index that names no device. For the GPU device alone.
void* OpenHeadlessDisplay();

/// A GL 3.3 core context on `display`, with no config and no surface, for the API bound on this
/// thread (desktop GL); EGL_NO_CONTEXT when EGL refuses it.
void* CreateCoreContext(void* display);

}  // namespace Engine
