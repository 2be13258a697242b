#include "engine/gpu/RenderTexture.h"

#include <gtest/gtest.h>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"

using namespace Engine;

TEST(GpuDevice, MakesAHeadlessCoreContext) {
  GpuDevice::EnsureContext();
  EXPECT_TRUE(GpuDevice::HasContext());
  EXPECT_NE(std::string(GpuDevice::VersionString()).find("Core"), std::string::npos);
}

TEST(RenderTexture, EveryFormatIsRenderableWithItsGraphicsFormat) {
  const struct {
    RenderTextureFormat format;
    int graphicsFormat;
  } cases[] = {{RenderTextureFormat::ARGB32, GraphicsFormats::R8G8B8A8_UNorm},
               {RenderTextureFormat::ARGBFloat, GraphicsFormats::R32G32B32A32_SFloat},
               {RenderTextureFormat::RFloat, GraphicsFormats::R32_SFloat},
               {RenderTextureFormat::R8, GraphicsFormats::R8_UNorm},
               {RenderTextureFormat::R16, GraphicsFormats::R16_UNorm}};
  for (const auto& c : cases) {
    auto rt = std::make_shared<RenderTexture>(8, 4, 0, c.format, RenderTextureReadWrite::Linear);
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_TRUE(rt->Create()) << static_cast<int>(c.format);
    EXPECT_EQ(rt->GraphicsFormat(), c.graphicsFormat);
    EXPECT_EQ(rt->Width(), 8);
    EXPECT_EQ(rt->Height(), 4);
  }
  EXPECT_THROW(RenderTexture(0, 4, 0, RenderTextureFormat::ARGB32), ArgumentException);
}

TEST(RenderTexture, ReleaseFreesGpuMemoryAndUseCreatesItAgain) {
  const int before = Texture::LiveGpuTextureCount();
  auto rt = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::ARGB32);
  rt->Create();
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before + 1);
  rt->Release();
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
  RenderTexture::SetActive(rt);
  EXPECT_TRUE(rt->IsCreated());
  EXPECT_EQ(RenderTexture::Active(), rt);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  rt.reset();
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
}

TEST(Object, DestroyIsDeferredToTheEndOfTheFrameAndImmediateIsNot) {
  const int before = Texture::LiveGpuTextureCount();
  auto deferred = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::R8);
  auto immediate = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::R8);
  deferred->Create();
  immediate->Create();
  Object::Destroy(deferred);
  Object::DestroyImmediate(immediate);
  EXPECT_TRUE(Object::IsAlive(deferred));
  EXPECT_FALSE(Object::IsAlive(immediate));
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before + 1);
  EndOfFrame();
  EXPECT_FALSE(Object::IsAlive(deferred));
  EXPECT_FALSE(deferred->Create());  // a destroyed texture stays gone
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
  EXPECT_FALSE(Object::IsAlive(std::shared_ptr<RenderTexture>()));
}

TEST(RenderTexture, ReleasingTheActiveTargetLeavesNoneActive) {
  auto rt = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::ARGB32);
  RenderTexture::SetActive(rt);
  rt->Release();
  EXPECT_EQ(RenderTexture::Active(), nullptr);
}
