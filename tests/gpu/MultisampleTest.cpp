#include <gtest/gtest.h>

#include "engine/Exceptions.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Graphics.h"
#include "gpu/GpuTestSupport.h"

namespace Engine {
namespace {

using Testing::ReadBack;

/// Draws white over the lower-left half of `target` (below its diagonal) on black.
void DrawDiagonal(const std::shared_ptr<RenderTexture>& target) {
  static auto white = Testing::MaterialFrom("Test/White", Testing::kColorShader);
  white->SetColor("_Color", Color(1, 1, 1, 1));
  RenderTexture::SetActive(target);
  GL::Clear(false, true, Color(0, 0, 0, 1));
  GL::PushMatrix();
  white->SetPass(0);
  GL::LoadOrtho();
  GL::Begin(GL::TRIANGLES);
  GL::Vertex3(0, 0, 0);
  GL::Vertex3(0, 1, 0);
  GL::Vertex3(1, 0, 0);
  GL::End();
  GL::PopMatrix();
  RenderTexture::SetActive(nullptr);
}

TEST(MultisampleTest, EdgesAreResolvedForReadingSamplingAndBlitting) {
  auto plain = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGBFloat);
  auto multi = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGBFloat);
  multi->SetAntiAliasing(4);
  EXPECT_EQ(multi->AntiAliasing(), 4);
  DrawDiagonal(plain);
  DrawDiagonal(multi);
  const auto single = ReadBack(plain), resolved = ReadBack(multi);
  // The diagonal's pixels are partly covered: one sample's colour, or between black and white.
  int between = 0;
  for (int i = 0; i < 8; ++i) {
    const float v = resolved->GetPixel(i, 7 - i).r;
    between += v > 0.05f && v < 0.95f;
    EXPECT_TRUE(single->GetPixel(i, 7 - i).r == 0 || single->GetPixel(i, 7 - i).r == 1);
  }
  EXPECT_GE(between, 6);
  EXPECT_EQ(resolved->GetPixel(0, 0).r, 1);
  EXPECT_EQ(resolved->GetPixel(7, 7).r, 0);

  // A copy of the same size resolves straight into its target, one of another size draws a
  // stretched copy; both give the resolved picture.
  auto same = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGBFloat);
  auto larger = std::make_shared<RenderTexture>(16, 16, 0, RenderTextureFormat::ARGBFloat);
  larger->SetFilterMode(FilterMode::Point);
  multi->SetFilterMode(FilterMode::Point);
  Graphics::Blit(multi, same);
  Graphics::Blit(multi, larger);
  RenderTexture::SetActive(nullptr);
  const auto sameBack = ReadBack(same), largerBack = ReadBack(larger);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(sameBack->GetPixel(x, y), resolved->GetPixel(x, y)) << x << ", " << y;
      EXPECT_EQ(largerBack->GetPixel(2 * x, 2 * y), resolved->GetPixel(x, y)) << x << ", " << y;
    }

  // Drawing again after a resolve is seen by the next read.
  Testing::Fill(multi, Color(0, 1, 0, 1));
  EXPECT_EQ(ReadBack(multi)->GetPixel(3, 3), Color(0, 1, 0, 1));
  EXPECT_THROW(multi->SetAntiAliasing(3), ArgumentException);
}

}  // namespace
}  // namespace Engine
