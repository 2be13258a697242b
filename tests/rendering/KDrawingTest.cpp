/*
 * Checks KDrawing's drawing, copying, filling and cloning calls by running them on small targets
 * and comparing the pixels read back. The geometric checks use a material that writes its uv as
 * colour, which turns the mapping of a draw into numbers, and UvAt gives the value expected at a
 * pixel centre. One table-driven test covers the rule shared by the listed operations: whether
 * they succeed or throw, no render target stays active.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "gpu/GpuTestSupport.h"
#include "rendering/KDrawing.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::Color;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;
using Engine::RenderTextureReadWrite;
using Engine::Texture2D;
using Engine::TextureFormat;
using Engine::Vector2;
using Engine::Testing::MaterialFrom;
using Engine::Testing::Near;
using Engine::Testing::ReadBack;

// Linear float storage keeps the shader's output unrounded and unconverted, which the 1e-5 and
// 1e-6 comparisons need; an 8-bit target could already be off by about 0.002.
std::shared_ptr<RenderTexture> FloatTarget(int width, int height) {
  return std::make_shared<RenderTexture>(width, height, 0, RenderTextureFormat::ARGBFloat,
                                         RenderTextureReadWrite::Linear);
}

std::shared_ptr<Engine::Material> UvMaterial() {
  static auto material = MaterialFrom("Test/KDrawingUv", Engine::Testing::kUvShader);
  return material;
}

std::shared_ptr<Engine::Material> ColorMaterial(Color color) {
  // The material is built on the first call and handed out again afterwards, so a later call
  // recolours it for everyone who holds the pointer. Draw with it before asking for another
  // colour.
  static auto material = MaterialFrom("Test/KDrawingColor", Engine::Testing::kColorShader);
  material->SetColor("_Color", color);
  return material;
}

/// The uv a full-target draw gives the centre of pixel (x, y).
Color UvAt(int x, int y, int width, int height) {
  return {(x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height), 0, 1};
}

TEST(KDrawingTest, NoTargetIsActiveAfterAnyOperationEvenWhenItFails) {
  auto target = FloatTarget(4, 4);
  auto small = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBAFloat, false, true);
  auto cpu = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBAFloat, false, true);
  auto destroyed = FloatTarget(4, 4);
  // The shared pointer stays non-null after this, so the "destroyed target" case exercises a dead
  // object and not an absent one.
  Engine::Object::DestroyImmediate(destroyed);
  const std::vector<Vector2> threeCorners(3, Vector2(0, 0));
  struct Case {
    const char* name;
    std::function<void()> run;
    bool throws;
  };
  const Case cases[] = {
      {"DrawFullQuad", [&] { KDrawing::DrawFullQuad(target, *UvMaterial(), 0); }, false},
      {"DrawQuad", [&] { KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, *UvMaterial(), 0); }, false},
      {"DrawQuad uvs",
       [&] {
         KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, KDrawing::fullRectUvPoints, *UvMaterial(), 0);
       },
       false},
      {"CopyToRT", [&] { KDrawing::CopyToRT(cpu, target); }, false},
      {"CopyFromRT", [&] { KDrawing::CopyFromRT(*cpu, target); }, false},
      {"CopyTexture", [&] { KDrawing::CopyTexture(target, *cpu); }, false},
      {"CloneTexture", [&] { KDrawing::CloneTexture(cpu); }, false},
      {"CloneAndResizeTexture", [&] { KDrawing::CloneAndResizeTexture(cpu, 3, 5); }, false},
      {"FillTexture rt", [&] { KDrawing::FillTexture(target, Color::White()); }, false},
      {"missing pass", [&] { KDrawing::DrawFullQuad(target, *UvMaterial(), 3); }, false},
      {"destroyed target", [&] { KDrawing::DrawFullQuad(destroyed, *UvMaterial(), 0); }, true},
      {"three corners", [&] { KDrawing::DrawQuad(target, threeCorners, *UvMaterial(), 0); }, true},
      {"five points",
       [&] {
         KDrawing::DrawDoubleTris(target, std::vector<Vector2>(5), std::vector<Vector2>(6), *UvMaterial(), 0);
       },
       true},
      {"absent source", [&] { KDrawing::CopyToRT(nullptr, target); }, true},
      {"CopyFromRT too small", [&] { KDrawing::CopyFromRT(*small, target); }, true},
  };
  Engine::LogCapture log;  // the missing pass logs an error
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Another target is made active before each case, so a null Active() afterwards proves that
    // the operation reset it, even when it left by an exception.
    RenderTexture::SetActive(FloatTarget(2, 2));
    if (c.throws)
      EXPECT_THROW(c.run(), Engine::Exception);
    else
      EXPECT_NO_THROW(c.run());
    EXPECT_EQ(RenderTexture::Active(), nullptr);
  }
}

TEST(KDrawingTest, FullQuadGivesEveryPixelCentreItsOwnPositionAsUv) {
  auto target = FloatTarget(16, 8);
  KDrawing::DrawFullQuad(target, *UvMaterial(), 0);
  const auto pixels = ReadBack(target);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_TRUE(Near(pixels->GetPixel(x, y), UvAt(x, y, 16, 8), 1e-5f)) << x << "," << y;
}

TEST(KDrawingTest, CentralQuadShowsTheWholeInputAndLeavesTheBorder) {
  auto target = FloatTarget(8, 8);
  const Color border(0.25f, 0.5f, 0.75f, 1);
  KDrawing::DrawFullQuad(target, *ColorMaterial(border), 0);
  // On 8 pixels, 0.25 and 0.75 fall at 2 and 6, so the quad covers pixels 2 to 5 in both
  // directions.
  const Vector2 corners[] = {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}};
  KDrawing::DrawQuad(target, corners, *UvMaterial(), 0);
  const auto pixels = ReadBack(target);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      // The uv starts afresh at the quad's own edge: pixel (2, 2) must show UvAt(0, 0, 4, 4),
      // which is (0.125, 0.125), and not its position in the whole target.
      const Color expected = inside ? UvAt(x - 2, y - 2, 4, 4) : border;
      ASSERT_TRUE(Near(pixels->GetPixel(x, y), expected, 1e-5f))
          << x << "," << y << " " << pixels->GetPixel(x, y);
    }
  }
}

TEST(KDrawingTest, GivenUvsFollowTheirVerticesInQuadsAndInDoubleTriangles) {
  // The same mirrored image drawn both ways: u runs right to left.
  const Vector2 mirrored[] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  auto quad = FloatTarget(8, 4);
  KDrawing::DrawQuad(quad, KDrawing::fullRectUvPoints, mirrored, *UvMaterial(), 0);

  // Two triangles share the diagonal from (0, 0) to (1, 1). They take the quad's vertices in the
  // order 0, 1, 2, 0, 2, 3, and the uvs must follow the same order to stay with their corners.
  const Vector2 corners[] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  const Vector2 uvs[] = {mirrored[0], mirrored[1], mirrored[2], mirrored[0], mirrored[2], mirrored[3]};
  auto tris = FloatTarget(8, 4);
  KDrawing::DrawDoubleTris(tris, corners, uvs, *UvMaterial(), 0);

  // Mirroring swaps column x with 7 - x: pixel 0 expects u = 7.5 / 8 = 0.9375, while v is
  // unchanged.
  for (const auto& target : {quad, tris}) {
    const auto pixels = ReadBack(target);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_TRUE(Near(pixels->GetPixel(x, y), UvAt(7 - x, y, 8, 4), 1e-5f)) << x << "," << y;
  }
}

TEST(KDrawingTest, FillTextureGivesEveryPixelTheColourAnEightBitTexelHolds) {
  const Color c(0.3f, 0.5f, 0.7f, 0.9f);
  // Each channel lies halfway between two 8-bit steps, such as 0.3 * 255 = 76.5, and is expected
  // to go up, here to 77. The target itself is float, so the rounding must come from the fill.
  const Color eightBit(77 / 255.0f, 128 / 255.0f, 179 / 255.0f, 230 / 255.0f);
  auto target = FloatTarget(5, 3);
  KDrawing::FillTexture(target, c);
  const auto pixels = ReadBack(target);
  for (const Color& p : pixels->GetPixels()) ASSERT_TRUE(Near(p, eightBit, 1e-6f)) << p;

  // The CPU form writes the colour as the texture stores it and uploads it.
  auto cpu = std::make_shared<Texture2D>(3, 2, TextureFormat::RGBAFloat, false, true);
  KDrawing::FillTexture(*cpu, c);
  EXPECT_EQ(cpu->GetPixel(2, 1), c);
  auto copy = FloatTarget(3, 2);
  // Copying to a render target shows that FillTexture uploaded the pixels itself, since the test
  // never calls Apply on this texture.
  KDrawing::CopyToRT(cpu, copy);
  EXPECT_TRUE(Near(ReadBack(copy)->GetPixel(0, 0), c, 1e-6f));
}

TEST(KDrawingTest, CopyTextureScalesToTheDestinationThroughAFloatIntermediate) {
  auto source = FloatTarget(512, 512);
  KDrawing::DrawFullQuad(source, *UvMaterial(), 0);
  auto des = std::make_shared<Texture2D>(256, 256, TextureFormat::RGBAFloat, false, true);
  // Halving puts each destination centre on the boundary of two source pixels. For x = 0 these
  // hold u = 0.5 / 512 and 1.5 / 512, whose mean, 1 / 512, equals the 0.5 / 256 that UvAt gives.
  KDrawing::CopyTexture(source, *des);
  // A linear ramp sampled bilinearly at the destination's pixel centres is the ramp itself, and
  // 1e-5 is far below what an 8-bit step would lose.
  for (int y : {0, 1, 100, 255})
    for (int x : {0, 3, 128, 255})
      ASSERT_TRUE(Near(des->GetPixel(x, y), UvAt(x, y, 256, 256), 1e-5f))
          << x << "," << y << des->GetPixel(x, y);
}

TEST(KDrawingTest, ClonesAreEightBitCopiesWithTheSourcesSamplingModes) {
  auto source = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBAFloat, false, true);
  // The channels are all 0 or 1, which 8 bits hold exactly, so the clone can be compared for
  // equality without a tolerance.
  source->SetPixels(
      std::vector<Color>{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0)});
  source->SetFilterMode(Engine::FilterMode::Point);
  source->SetWrapMode(Engine::TextureWrapMode::Mirror);
  source->Apply();

  auto clone = KDrawing::CloneTexture(source);
  EXPECT_EQ(clone->Format(), TextureFormat::ARGB32);
  EXPECT_TRUE(clone->IsLinear());
  EXPECT_EQ(clone->MipmapCount(), 1);
  EXPECT_EQ(clone->FilterMode(), Engine::FilterMode::Point);
  EXPECT_EQ(clone->WrapMode(), Engine::TextureWrapMode::Mirror);
  EXPECT_EQ(clone->GetPixels(), source->GetPixels());

  auto resized = KDrawing::CloneAndResizeTexture(source, 4, 6);
  EXPECT_EQ(resized->Width(), 4);
  EXPECT_EQ(resized->Height(), 6);
  EXPECT_EQ(resized->Format(), TextureFormat::ARGB32);
  // Unlike CloneTexture, the resizing form yields a texture that is not marked linear. The values
  // 0 and 1 are the same in either encoding, so the exact comparisons below still hold.
  EXPECT_FALSE(resized->IsLinear());
  EXPECT_EQ(resized->WrapMode(), Engine::TextureWrapMode::Mirror);
  // Point sampling stretches each source pixel over a 2 x 3 block.
  EXPECT_EQ(resized->GetPixel(1, 2), Color(1, 0, 0, 1));
  EXPECT_EQ(resized->GetPixel(2, 0), Color(0, 1, 0, 1));
  EXPECT_EQ(resized->GetPixel(3, 5), Color(1, 1, 1, 0));
}

}  // namespace
