/*
 * Checks render textures against a real GL context: format numbers, readback, refusal of bad
 * descriptions, and the life of the GPU copy from Create to Release or destruction. The lifetime
 * tests compare Texture::LiveGpuTextureCount with a count taken at their start, so textures left
 * alive elsewhere don't disturb them. The queue of pending destroys and the active target are
 * shared by the whole process, so the tests that use them end with the queue empty and no target
 * active.
 */
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "GpuTestSupport.h"
#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/PixelReadback.h"
#include "engine/gpu/RenderTexture.h"

namespace Engine {
namespace {

TEST(GpuDeviceTest, HeadlessContextIsCoreGl33OrNewer) {
  // The queries below describe the current context, so it has to exist first.
  GpuDevice::EnsureContext();
  EXPECT_TRUE(GpuDevice::HasContext());
  EXPECT_FALSE(GpuDevice::HasWindow());
  EXPECT_STRNE(GpuDevice::RendererString(), "");
  EXPECT_NE(std::string(GpuDevice::VersionString()).find("Core"), std::string::npos);
}

// One row of the format table. The numbers are written out instead of being taken from the enum,
// so renumbering an enumerator fails the test.
struct FormatCase {
  RenderTextureFormat format;
  int number;
  int graphicsFormat;
  int channels;
};

TEST(RenderTextureTest, FormatsKeepTheirNumbersAndCreate) {
  const FormatCase cases[] = {
      {RenderTextureFormat::ARGB32, 0, 8, 4},      {RenderTextureFormat::ARGBHalf, 2, 48, 4},
      {RenderTextureFormat::ARGBFloat, 11, 52, 4}, {RenderTextureFormat::RFloat, 14, 49, 1},
      {RenderTextureFormat::R8, 16, 5, 1},         {RenderTextureFormat::R16, 28, 21, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // Linear matters for ARGB32: its graphics format is 8 here but 4 when sRGB is asked for. With
    // 33 by 17, swapped sides or rounding to a power of two would show.
    auto rt = std::make_shared<RenderTexture>(33, 17, 0, c.format, RenderTextureReadWrite::Linear);
    EXPECT_EQ(static_cast<int>(rt->Format()), c.number);
    EXPECT_EQ(rt->GraphicsFormat(), c.graphicsFormat);
    EXPECT_EQ(rt->ChannelCount(), c.channels);
    // Constructing only records the description; the GPU copy comes with Create.
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_TRUE(rt->Create());
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(rt->Width(), 33);
    EXPECT_EQ(rt->Height(), 17);
  }
}

// Half floats are read back as floats, both ways of reading: values past 1 and below 0 are kept,
// others to half precision.
TEST(RenderTextureTest, AHalfFloatTargetReadsBackItsValues) {
  auto target = std::make_shared<RenderTexture>(4, 2, 0, RenderTextureFormat::ARGBHalf);
  auto color = Testing::MaterialFrom("Test/HalfColor", Testing::kColorShader);
  color->SetColor(Shader::PropertyToID("_Color"), Color(0.3f, 0.7f, 1.5f, -2.0f));
  Testing::DrawQuad(target, *color);
  const Color got = Testing::ReadBack(target)->GetPixel(3, 1);
  // Half floats step by about 2.4e-4 near 0.3 and 4.9e-4 near 0.7, so rounding is off by at most
  // half of that. 1.5 and -2 are exact in half precision and are compared exactly.
  EXPECT_NEAR(got.r, 0.3f, 2e-4f);
  EXPECT_NEAR(got.g, 0.7f, 4e-4f);
  EXPECT_EQ(got.b, 1.5f);
  EXPECT_EQ(got.a, -2.0f);
  std::vector<float> floats(4 * 2 * 4);
  // The second way of reading fills the caller's own memory: 4 x 2 pixels of 4 floats. Indices 2
  // and 3 are blue and alpha of the first pixel; the quad has one colour, so it doesn't matter
  // which row comes first.
  ReadRenderTexture(*target, {std::as_writable_bytes(std::span(floats)), 4, true});
  EXPECT_EQ(floats[2], 1.5f);
  EXPECT_EQ(floats[3], -2.0f);
  Object::DestroyImmediate(target);
}

TEST(RenderTextureTest, SrgbFlagIsReportedButChangesNothingElse) {
  // Create is not called, so the format number comes from the description alone.
  RenderTexture srgb(4, 4, 0, RenderTextureFormat::ARGB32, RenderTextureReadWrite::sRGB);
  EXPECT_EQ(srgb.GraphicsFormat(), 4);
}

TEST(RenderTextureTest, BadDescriptionsAreRefusedBeforeAnyGpuWork) {
  EXPECT_THROW(RenderTexture(0, 4, 0, RenderTextureFormat::ARGB32), ArgumentException);
  EXPECT_THROW(RenderTexture(4, RenderTexture::kMaxSize + 1, 0, RenderTextureFormat::ARGB32),
               ArgumentException);
  EXPECT_THROW(RenderTexture(4, 4, -1, RenderTextureFormat::ARGB32), ArgumentException);
  // The cast makes an enum value that names no supported format, which the constructor must reject
  // as it does a bad size.
  EXPECT_THROW(RenderTexture(4, 4, 0, static_cast<RenderTextureFormat>(3)), ArgumentException);
}

TEST(RenderTextureTest, ReleaseFreesTheGpuCopyAndLeavesTheTextureUsable) {
  const int before = Texture::LiveGpuTextureCount();
  auto rt = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::R8);
  rt->Create();
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before + 1);
  rt->Release();
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
  // Releasing twice must not count the texture off twice; otherwise the count after the next
  // Create would be `before`, not `before + 1`.
  rt->Release();
  EXPECT_TRUE(rt->Create());
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before + 1);
  // Dropping the last owner frees the GPU copy too, without Release or Destroy.
  rt.reset();
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
}

TEST(RenderTextureTest, DestroyWaitsForTheEndOfTheFrameAndImmediateDoesNot) {
  const int before = Texture::LiveGpuTextureCount();
  auto deferred = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGB32);
  auto immediate = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGB32);
  deferred->Create();
  immediate->Create();

  Object::Destroy(deferred);
  // Queuing the same object again must not destroy it twice when the frame ends.
  Object::Destroy(deferred);
  Object::DestroyImmediate(immediate);
  EXPECT_TRUE(Object::IsAlive(deferred));
  EXPECT_TRUE(deferred->IsCreated());
  EXPECT_FALSE(Object::IsAlive(immediate));
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before + 1);

  EndOfFrame();
  EXPECT_FALSE(Object::IsAlive(deferred));
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
  EXPECT_EQ(PendingDestroyCount(), 0);
  // The shared_ptr still owns the C++ object, so the call is valid, but a destroyed texture
  // refuses to make a new GPU copy.
  EXPECT_FALSE(deferred->Create()) << "a destroyed texture stays gone";
  EXPECT_FALSE(Object::IsAlive(std::shared_ptr<RenderTexture>()));
}

TEST(RenderTextureTest, ImmediateDestroyOfAPendingObjectRunsOnce) {
  auto rt = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGB32);
  Object::Destroy(rt);
  // EndOfFrame is not called here, so the immediate destroy itself must take the entry out of the
  // queue for the count to be 0.
  Object::DestroyImmediate(rt);
  EXPECT_TRUE(rt->IsDestroyed());
  EXPECT_EQ(PendingDestroyCount(), 0);
}

TEST(RenderTextureTest, ActiveIsTheLastTargetSetAndDestroyingItClearsIt) {
  auto a = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGB32);
  auto b = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::RFloat);
  RenderTexture::SetActive(a);
  EXPECT_EQ(RenderTexture::Active(), a);
  EXPECT_TRUE(a->IsCreated()) << "setting a target makes it";
  RenderTexture::SetActive(b);
  EXPECT_EQ(RenderTexture::Active(), b);
  Object::DestroyImmediate(b);
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  RenderTexture::SetActive(a);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  // `b` is still owned here but already destroyed, and such a texture can't become the target
  // again.
  EXPECT_THROW(RenderTexture::SetActive(b), ArgumentException);
}

TEST(RenderTextureTest, ReleasingTheActiveTargetLeavesNoneActive) {
  auto rt = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::ARGB32);
  RenderTexture::SetActive(rt);
  // Unlike destruction, Release leaves the object usable, yet it must still give up its place as
  // the active target.
  rt->Release();
  EXPECT_EQ(RenderTexture::Active(), nullptr);
}

}  // namespace
}  // namespace Engine
