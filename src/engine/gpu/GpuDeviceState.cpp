// What the GPU device is the same for on every platform: its state and what reads it. Making and
// adopting the context is the platform's (GpuDevice.cpp: EGL; web/GpuDeviceWebGl.cpp: WebGL2).
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"

namespace Engine {

GpuState& Gpu() {
  // Never destroyed: GPU objects held by statics free their names during exit.
  static GpuState* state = new GpuState();
  return *state;
}

int GpuGeneration() { return Gpu().generation; }

void GpuDevice::SetDefaultFramebufferSize(int width, int height) {
  Gpu().defaultWidth = width;
  Gpu().defaultHeight = height;
}

bool GpuDevice::HasLogicalBlending() {
  EnsureContext();
  return Gpu().hasLogicOps;
}

bool GpuDevice::HasContext() { return Gpu().ready; }
bool GpuDevice::HasWindow() { return Gpu().ready && Gpu().hasWindow; }
int GpuDevice::DefaultFramebufferWidth() { return Gpu().defaultWidth; }
int GpuDevice::DefaultFramebufferHeight() { return Gpu().defaultHeight; }

const char* GpuDevice::RendererString() {
  EnsureContext();
  return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

const char* GpuDevice::VersionString() {
  // Also used while the device starts, before it counts as ready.
  if (!Gpu().ready) EnsureContext();
  return reinterpret_cast<const char*>(glGetString(GL_VERSION));
}

}  // namespace Engine
