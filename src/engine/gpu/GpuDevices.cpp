/*
 * Lists the machine's EGL devices and opens the display the headless context is made on. An index
 * means a place in the list `Devices` returns, both when listing and when choosing. Listing makes
 * a short-lived context on each device it can open, just to read its strings, while choosing only
 * stores a number that `OpenHeadlessDisplay` reads later. The explicit choice comes before
 * KILN_DEVICE, and the automatic search runs when neither is given.
 */
#include "engine/gpu/GpuDevices.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuInternal.h"

namespace Engine {

namespace {

std::optional<int> gChosen;

// Asks for the count first, then fills a list of that size, trimmed in case the second call
// returns fewer. Missing extensions or a failed query give an empty list, which callers treat as a
// machine without devices.
std::vector<EGLDeviceEXT> Devices() {
  if (!epoxy_has_egl() || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_device"))
    return {};
  EGLint count = 0;
  if (!eglQueryDevicesEXT(0, nullptr, &count) || count <= 0) return {};
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!eglQueryDevicesEXT(count, devices.data(), &count)) return {};
  devices.resize(static_cast<std::size_t>(count));
  return devices;
}

bool IsSoftware(EGLDeviceEXT device) {
  const char* extensions = eglQueryDeviceStringEXT(device, EGL_EXTENSIONS);
  return extensions && std::strstr(extensions, "EGL_MESA_device_software");
}

// The display returned is already initialised; failing to get it and failing to initialise it both
// come back as `EGL_NO_DISPLAY`.
EGLDisplay OpenDevice(EGLDeviceEXT device) {
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  return display;
}

std::optional<int> FromEnvironment() {
  const char* text = std::getenv("KILN_DEVICE");
  if (!text || !*text) return std::nullopt;
  int index = -1;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), index);
  // The whole text must be a number from 0 up: "1" gives 1, while "1x" stops before its end and
  // "-1" is negative, so both throw.
  if (error != std::errc() || *end != '\0' || index < 0)
    throw Exception(std::string("KILN_DEVICE='") + text + "' is not a device index (kiln info --devices).");
  return index;
}

/// GL_VENDOR, GL_RENDERER and GL_VERSION of a 3.3 core context on `display`, made and dropped.
bool ReadStrings(EGLDisplay display, GpuDeviceInfo& info) {
  if (!eglBindAPI(EGL_OPENGL_API)) return false;
  EGLContext context = CreateCoreContext(display);
  if (context == EGL_NO_CONTEXT) return false;
  const bool current = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  if (current) {
    const auto text = [](GLenum name) {
      const auto* value = reinterpret_cast<const char*>(glGetString(name));
      return std::string(value ? value : "");
    };
    info.vendor = text(GL_VENDOR);
    info.renderer = text(GL_RENDERER);
    info.driver = text(GL_VERSION);
    // A context that is still current is not freed until it is released, so it is let go before
    // being destroyed.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display, context);
  return current;
}

}  // namespace

std::vector<GpuDeviceInfo> ListGpuDevices() {
  std::vector<GpuDeviceInfo> list;
  const auto devices = Devices();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    GpuDeviceInfo info;
    info.index = static_cast<int>(i);
    info.software = IsSoftware(devices[i]);
    if (const char* file = eglQueryDeviceStringEXT(devices[i], EGL_DRM_DEVICE_FILE_EXT))
      info.deviceFile = file;
    EGLDisplay display = OpenDevice(devices[i]);
    // A device that fails stays in the list with its reason, so the indexes of those after it do
    // not shift.
    if (display == EGL_NO_DISPLAY)
      info.problem = "EGL could not open it";
    else if (!ReadStrings(display, info))
      info.problem = "it offers no OpenGL 3.3 core context";
    list.push_back(std::move(info));
  }
  return list;
}

void SelectGpuDevice(std::optional<int> index) {
  if (Gpu().ready) throw InvalidOperationException("The GPU device is chosen before the context is made.");
  gChosen = index;
}

void* CreateCoreContext(void* display) {
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // No config is needed because the context is made current without an EGL surface.
  return eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
}

void* OpenHeadlessDisplay() {
  const std::optional<int> chosen = gChosen ? gChosen : FromEnvironment();
  const auto devices = Devices();
  if (chosen) {
    // With two devices the valid indexes are 0 and 1, so 2 is refused; an empty list refuses every
    // index.
    if (*chosen >= static_cast<int>(devices.size()))
      throw Exception("There is no GPU device " + std::to_string(*chosen) + ": EGL lists " +
                      std::to_string(devices.size()) + " (kiln info --devices).");
    EGLDisplay display = OpenDevice(devices[static_cast<std::size_t>(*chosen)]);
    // An explicit choice never falls back to another device, unlike the search below, which moves
    // on when one does not open.
    if (display == EGL_NO_DISPLAY)
      throw Exception("EGL could not open GPU device " + std::to_string(*chosen) + ".");
    return display;
  }
  for (EGLDeviceEXT device : devices)
    if (!IsSoftware(device))
      if (EGLDisplay display = OpenDevice(device); display != EGL_NO_DISPLAY) return display;
  // Reached when no hardware device opened; software devices skipped above are not tried by index,
  // and Mesa's surfaceless platform picks the driver.
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  return display;
}

}  // namespace Engine
