/*
 * Describes render targets on the CPU and gives them GL objects on first use, keeping one
 * process-wide active target, where none means the window. `BindActiveTarget` creates the target
 * if needed, marks it as drawn into and binds it; a multisampled surface is later averaged into
 * its texture by `Resolve`, before that texture is sampled. `Gpu().boundFramebuffer` records what
 * drawing is bound to, so helpers that bind something else for a moment put that name back, and
 * code that deletes a framebuffer must correct the record.
 */
#include "engine/gpu/RenderTexture.h"

#include <algorithm>
#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/TextureAccess.h"

namespace Engine {

namespace {

// Holds shared ownership, so a target stays alive while it is active even if its maker lets go.
std::shared_ptr<RenderTexture>& ActiveTarget() {
  static std::shared_ptr<RenderTexture> active;
  return active;
}

// An enum can carry a number cast from outside, such as 3, which matches no case and falls through
// to false.
bool IsKnownFormat(RenderTextureFormat format) {
  switch (format) {
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::ARGBHalf:
    case RenderTextureFormat::ARGBFloat:
    case RenderTextureFormat::RFloat:
    case RenderTextureFormat::R8:
    case RenderTextureFormat::R16:
      return true;
  }
  return false;
}

// Binding, viewport and record change together; `BindActiveTarget` skips work on the strength of
// this record.
void BindFramebuffer(GLuint framebuffer, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  Gpu().boundFramebuffer = framebuffer;
  Gpu().viewportIsWholeTarget = true;
}

}  // namespace

// The last two numbers are the channels and the bytes of one transferred sample. An ARGBHalf pixel
// thus travels as 4 x 4 = 16 bytes although the texture stores 8. ARGB32 leaves the switch for the
// final return.
const GlPixelFormat& RenderTextureAccess::PixelFormat(RenderTextureFormat format) {
  static const GlPixelFormat rgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 1};
  // Half floats travel as floats: GL converts, and no reader of pixels sees halves.
  static const GlPixelFormat rgba16f{GL_RGBA16F, GL_RGBA, GL_FLOAT, 4, 4};
  static const GlPixelFormat rgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, 4};
  static const GlPixelFormat r32f{GL_R32F, GL_RED, GL_FLOAT, 1, 4};
  static const GlPixelFormat r8{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1};
  static const GlPixelFormat r16{GL_R16, GL_RED, GL_UNSIGNED_SHORT, 1, 2};
  switch (format) {
    case RenderTextureFormat::ARGBHalf:
      return rgba16f;
    case RenderTextureFormat::ARGBFloat:
      return rgba32f;
    case RenderTextureFormat::RFloat:
      return r32f;
    case RenderTextureFormat::R8:
      return r8;
    case RenderTextureFormat::R16:
      return r16;
    case RenderTextureFormat::ARGB32:
      break;
  }
  return rgba8;
}

// The layout pixels are read back in, which can differ from the texture's own. In the web build it
// has four channels even for R8 or RFloat, so a reader must step by the returned format and not by
// `ChannelCount`.
const GlPixelFormat& RenderTextureAccess::ReadFormat(RenderTextureFormat format) {
  const GlPixelFormat& own = PixelFormat(format);
#ifdef __EMSCRIPTEN__
  static const GlPixelFormat rgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 1};
  static const GlPixelFormat rgba16{GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT, 4, 2};
  static const GlPixelFormat rgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, 4};
  return own.type == GL_FLOAT ? rgba32f : own.type == GL_UNSIGNED_SHORT ? rgba16 : rgba8;
#else
  return own;
#endif
}

// Gives the framebuffer to draw into; with anti-aliasing this is the multisampled one, not the one
// holding the texture.
GLuint RenderTextureAccess::Framebuffer(RenderTexture& target) {
  target.Create();
  return target.framebuffer_.Name();
}

void RenderTextureAccess::MarkDrawn(RenderTexture& target) {
  if (target.antiAliasing_ > 1) target.unresolved_ = true;
}

// Averages the samples straight into `dest`, or into the window when it is null, without passing
// through the source's own texture; the source therefore stays marked unresolved. False means the
// copy was not made. A source set to 4 samples on a GPU that offers only 1 has no resolve
// framebuffer and is turned away too.
bool RenderTextureAccess::ResolveInto(RenderTexture& source, RenderTexture* dest) {
  if (source.antiAliasing_ == 1 || !source.Create() || !source.resolveFramebuffer_.Live()) return false;
  const int width = dest ? dest->Width() : Gpu().defaultWidth;
  const int height = dest ? dest->Height() : Gpu().defaultHeight;
  // The window's pixels are taken to be 8-bit RGBA; GL refuses a resolve between other formats.
  const bool sameFormat = dest ? dest->Format() == source.Format() && dest->antiAliasing_ == 1
                               : source.Format() == RenderTextureFormat::ARGB32;
  // GL cannot scale while resolving, so both sizes must be equal.
  if (!sameFormat || width != source.Width() || height != source.Height()) return false;
  // Fetched before the two binds below, because creating `dest` binds framebuffers of its own.
  const GLuint drawFramebuffer = dest ? Framebuffer(*dest) : 0;
  // Clears errors left by earlier calls, so that the check after the blit speaks of this blit
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer_.Name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  const bool done = glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, Gpu().boundFramebuffer);
  if (done && dest) MarkDrawn(*dest);
  return done;
}

// Uploads only where no conversion, scaling or resolve is needed: floats into ARGBFloat, other
// types into ARGB32, at the exact size and without anti-aliasing. The comparisons come before
// `Create`, so a refused target is not allocated for nothing.
bool RenderTextureAccess::WritePixels(RenderTexture& target, int width, int height, GLenum type,
                                      const void* pixels) {
  const RenderTextureFormat holds =
      type == GL_FLOAT ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32;
  if (target.Format() != holds || target.antiAliasing_ != 1 || target.Width() != width ||
      target.Height() != height || !target.Create())
    return false;
  BindForUpload(target.texture_.Name());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, type, pixels);
  return true;
}

GLuint RenderTextureAccess::ReadFramebuffer(RenderTexture& target) {
  target.Create();
  if (target.antiAliasing_ == 1) return target.framebuffer_.Name();
  target.Resolve();
  return target.resolveFramebuffer_.Name();
}

void BindActiveTarget(bool resetViewport) {
  GpuDevice::EnsureContext();
  auto& active = ActiveTarget();
  const GLuint framebuffer = active ? RenderTextureAccess::Framebuffer(*active) : 0;
  // Every draw binds its target first, so this is where a multisampled surface learns it changed.
  if (active) RenderTextureAccess::MarkDrawn(*active);
  // The name is compared after `Framebuffer` has run, as that call may have made a new one. A
  // caller that passes false keeps its own viewport only while the target stays the same; a change
  // of target always sets the full size.
  if (!resetViewport && framebuffer == Gpu().boundFramebuffer) return;
  if (active)
    BindFramebuffer(framebuffer, active->Width(), active->Height());
  else
    BindFramebuffer(0, Gpu().defaultWidth, Gpu().defaultHeight);
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                             RenderTextureReadWrite readWrite)
    : Texture(TextureWrapMode::Clamp),
      width_(width),
      height_(height),
      depth_(depth),
      format_(format),
      readWrite_(readWrite) {
  // Checked without a GL context, against a fixed limit; the GPU's own limit is tested in
  // `Create`. When both sides are wrong the exception names the width.
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    throw ArgumentException("Render texture size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is outside 1.." + std::to_string(kMaxSize) + ".",
                            width < 1 || width > kMaxSize ? "width" : "height");
  }
  if (depth < 0) throw ArgumentException("Render texture depth must not be negative.", "depth");
  if (!IsKnownFormat(format)) {
    throw ArgumentException("Unknown render texture format " + std::to_string(static_cast<int>(format)) + ".",
                            "format");
  }
}

RenderTexture::~RenderTexture() { FreeGpu(); }

int RenderTexture::GraphicsFormat() const {
  switch (format_) {
    case RenderTextureFormat::ARGBHalf:
      return GraphicsFormats::R16G16B16A16_SFloat;
    case RenderTextureFormat::ARGBFloat:
      return GraphicsFormats::R32G32B32A32_SFloat;
    case RenderTextureFormat::RFloat:
      return GraphicsFormats::R32_SFloat;
    case RenderTextureFormat::R8:
      return GraphicsFormats::R8_UNorm;
    case RenderTextureFormat::R16:
      return GraphicsFormats::R16_UNorm;
    case RenderTextureFormat::ARGB32:
      break;
  }
  // The sRGB flag changes only this reported number. The storage is `GL_RGBA8` either way.
  return readWrite_ == RenderTextureReadWrite::sRGB ? GraphicsFormats::R8G8B8A8_SRGB
                                                    : GraphicsFormats::R8G8B8A8_UNorm;
}

void RenderTexture::SetAntiAliasing(int samples) {
  if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    throw ArgumentException("Anti-aliasing takes 1, 2, 4 or 8 samples, not " + std::to_string(samples) + ".",
                            "samples");
  // Setting the same count again keeps the contents and the active target.
  if (samples == antiAliasing_) return;
  // Storage has a fixed sample count, so the old surface goes and the next use builds another.
  Release();
  antiAliasing_ = samples;
}

int RenderTexture::ChannelCount() const { return RenderTextureAccess::PixelFormat(format_).channels; }

// The texture stands for the whole set of GL objects, so a failed `Create` must not leave it
// behind.
bool RenderTexture::IsCreated() const { return texture_.Live(); }

bool RenderTexture::Create() {
  if (IsDestroyed()) return false;
  if (IsCreated()) return true;
  GpuDevice::EnsureContext();
  // Refused before anything is allocated, so there is nothing to undo.
  if (width_ > Gpu().maxTextureSize || height_ > Gpu().maxTextureSize) {
    throw Exception("Render texture size " + std::to_string(width_) + " x " + std::to_string(height_) +
                    " exceeds the GPU's limit of " + std::to_string(Gpu().maxTextureSize) + ".");
  }
  // Only the texture is known to be missing here; other handles may still hold names.
  FreeGpu();
  const GlPixelFormat& pixel = RenderTextureAccess::PixelFormat(format_);
  GenTexture(texture_);
  BindForUpload(texture_.Name());
  glTexImage2D(GL_TEXTURE_2D, 0, pixel.internalFormat, width_, height_, 0, pixel.format, pixel.type, nullptr);
  // The texture has a single level. Without this limit GL would expect a full mipmap chain under a
  // mipmapping filter and treat the texture as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // A new GL texture starts with GL's default filter and wrap modes, whatever this object was set
  // to before.
  MarkSamplerStateDirty();

  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  framebuffer_.Set(framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A request for 8 samples on a GPU that allows 4 gets 4. If the result is 1, the texture is
  // attached directly and no resolve is needed.
  const int samples = std::min(antiAliasing_, std::max(maxSamples, 1));
  if (samples > 1) {
    GLuint names[2] = {};
    glGenRenderbuffers(1, &names[0]);
    colorBuffer_.Set(names[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, names[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, pixel.internalFormat, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, names[0]);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.Name(), 0);
  }
  if (depth_ > 0) {
    GLuint depthBuffer = 0;
    glGenRenderbuffers(1, &depthBuffer);
    depthBuffer_.Set(depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    // Depth must have as many samples as colour or the framebuffer is incomplete; a count of 0
    // makes an ordinary buffer. Any positive `depth_` gets 24 bits plus stencil.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH24_STENCIL8, width_,
                                     height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
  }
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // The second framebuffer reuses `status`, so the single check further down covers both.
  if (samples > 1 && status == GL_FRAMEBUFFER_COMPLETE) {
    GLuint resolve = 0;
    glGenFramebuffers(1, &resolve);
    resolveFramebuffer_.Set(resolve);
    glBindFramebuffer(GL_FRAMEBUFFER, resolve);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.Name(), 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  // Restored before the check, so that drawing finds its binding intact even when this throws.
  glBindFramebuffer(GL_FRAMEBUFFER, Gpu().boundFramebuffer);
  unresolved_ = false;
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // Drops the half-built set; otherwise `IsCreated` would report success on the next call.
    FreeGpu();
    throw Exception("The GPU cannot render into a " + std::to_string(width_) + " x " +
                    std::to_string(height_) + " texture of format " +
                    std::to_string(static_cast<int>(format_)) + ".");
  }
  return true;
}

void RenderTexture::Release() {
  if (ActiveTarget().get() == this) SetActive(nullptr);
  FreeGpu();
}

// Works on a partly built set as well: a handle that yields 0 has nothing to delete.
void RenderTexture::FreeGpu() {
  auto& gpu = Gpu();
  if (GLuint framebuffer = framebuffer_.Take()) {
    // GL falls back to framebuffer 0 when the bound one is deleted, and may hand the same name out
    // again. A stale record would then make `BindActiveTarget` take a new framebuffer for one
    // already bound.
    if (gpu.boundFramebuffer == framebuffer) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      gpu.boundFramebuffer = 0;
    }
    glDeleteFramebuffers(1, &framebuffer);
  }
  if (GLuint resolve = resolveFramebuffer_.Take()) glDeleteFramebuffers(1, &resolve);
  if (GLuint colorBuffer = colorBuffer_.Take()) glDeleteRenderbuffers(1, &colorBuffer);
  if (GLuint depthBuffer = depthBuffer_.Take()) glDeleteRenderbuffers(1, &depthBuffer);
  DeleteTexture(texture_);
}

// Does nothing unless something was drawn since the last resolve, so sampling a target repeatedly
// costs one blit.
void RenderTexture::Resolve() {
  if (!unresolved_ || !resolveFramebuffer_.Live()) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_.Name());
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // `GL_FRAMEBUFFER` sets the read and draw bindings together, undoing both binds above.
  glBindFramebuffer(GL_FRAMEBUFFER, Gpu().boundFramebuffer);
  unresolved_ = false;
}

// Other owners may still hold the object after this; `Create` then returns false, so the GPU
// memory is not made again.
void RenderTexture::OnDestroy() {
  if (ActiveTarget().get() == this) ActiveTarget().reset();
  FreeGpu();
}

// The order matters: the texture must exist before samples can be averaged into it, and must be
// resolved before its name is handed out for sampling. Returns 0 for a destroyed texture.
unsigned RenderTexture::EnsureGpuTexture() {
  if (!Create()) return 0;
  Resolve();
  return texture_.Name();
}

std::shared_ptr<RenderTexture> RenderTexture::Active() { return ActiveTarget(); }

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> target) {
  // Tested before the active target changes, so a refusal leaves the previous one in place.
  if (target && target->IsDestroyed())
    throw ArgumentException("Render texture '" + target->Name() + "' has been destroyed.", "target");
  // Must precede the bind, since `BindActiveTarget` takes its target from here.
  ActiveTarget() = std::move(target);
  // Going back to the window binds it only when something next draws or reads there: a framebuffer
  // change ends the driver's batch of draws, and the next draw into the same target would then
  // read it back from memory (llvmpipe: a fifth more time for a second full-target draw).
  if (ActiveTarget() || (Gpu().ready && Gpu().boundFramebuffer == 0)) BindActiveTarget(true);
}

}  // namespace Engine
