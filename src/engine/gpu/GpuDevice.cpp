#include "engine/gpu/GpuDevice.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

#include "engine/Exceptions.h"

namespace Engine {

namespace {

bool gHasContext = false;

[[noreturn]] void Fail(const std::string& what) {
  throw Exception("No OpenGL 3.3 core context could be created (" + what +
                  "). Kiln needs EGL with Mesa's surfaceless platform: install the Debian packages "
                  "libegl1 and libgl1-mesa-dri (or run scripts/bootstrap).");
}

void CreateHeadlessContext() {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    Fail("EGL_MESA_platform_surfaceless is missing");
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) Fail("no surfaceless EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) Fail("eglInitialize failed");
  if (!eglBindAPI(EGL_OPENGL_API)) Fail("eglBindAPI(EGL_OPENGL_API) failed");
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) Fail("eglCreateContext failed");
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) Fail("eglMakeCurrent failed");
}

void PrepareState() {
  // A core context needs a bound vertex array for any draw.
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

}  // namespace

void GpuDevice::EnsureContext() {
  if (gHasContext) return;
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) CreateHeadlessContext();
  if (epoxy_gl_version() < 33) Fail("the driver offers OpenGL " + std::to_string(epoxy_gl_version()));
  PrepareState();
  gHasContext = true;
}

void GpuDevice::UseCurrentContext() {
  if (epoxy_gl_version() < 33) Fail("the host's context offers less than OpenGL 3.3");
  PrepareState();
  gHasContext = true;
}

bool GpuDevice::HasContext() { return gHasContext; }

const char* GpuDevice::VersionString() {
  EnsureContext();
  return reinterpret_cast<const char*>(glGetString(GL_VERSION));
}

const char* GpuDevice::RendererString() {
  EnsureContext();
  return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

}  // namespace Engine
