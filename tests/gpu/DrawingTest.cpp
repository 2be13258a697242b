/*
 * Draws into render targets a few pixels wide and compares what is read back with values worked
 * out by hand. The tests cover the immediate-mode path (set a target, set a pass, emit vertices
 * between Begin and End), the matrix stack, clears, blits, and how materials feed and choose
 * shader passes. The active target and the matrix stack are shared by all tests in the process, so
 * tests that depend on them set them first or put them back. Most inputs are fractions such as
 * 0.25 or 0.375, which floats hold exactly, so equality can be tested without a tolerance.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "GpuTestSupport.h"
#include "engine/Exceptions.h"
#include "engine/Log.h"
#include "engine/gpu/Graphics.h"

namespace Engine {
namespace {

using Testing::DrawQuad;
using Testing::Fill;
using Testing::MaterialFrom;
using Testing::Near;
using Testing::ReadBack;

TEST(DrawingTest, UnitQuadPutsTextureCoordinateZeroAtTheBottomLeftPixelAndRowZero) {
  // A linear float target keeps the coordinates as the shader wrote them; eight bits a channel
  // would round them by far more than the 1e-5 allowed below.
  auto target = std::make_shared<RenderTexture>(8, 4, 0, RenderTextureFormat::ARGBFloat,
                                                RenderTextureReadWrite::Linear);
  auto material = MaterialFrom("Test/Uv", Testing::kUvShader);
  DrawQuad(target, *material);
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  const auto pixels = ReadBack(target);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Coordinates are sampled at pixel centres: pixel (0, 0) of the 8 by 4 target gets (0.0625,
      // 0.125). A picture upside down would have 0.875 there instead of 0.125.
      const Color expected((x + 0.5f) / 8, (y + 0.5f) / 4, 0, 1);
      ASSERT_TRUE(Near(pixels->GetPixel(x, y), expected, 1e-5f))
          << x << "," << y << " " << pixels->GetPixel(x, y);
    }
  }
  // Raw samples are bottom row first, as the image writers expect.
  EXPECT_NEAR(pixels->PixelsFloat()[1], 0.5f / 4, 1e-5f);
}

TEST(DrawingTest, AShapedQuadCoversOnlyItsCornersAndKeepsTheRest) {
  auto target =
      std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGB32, RenderTextureReadWrite::Linear);
  Fill(target, {0, 0, 1, 1});
  Fill(target, {0, 0, 1, 1});
  static auto color = MaterialFrom("Test/Red", Testing::kColorShader);
  color->SetColor("_Color", {1, 0, 0, 1});
  // The rectangle is a corner and a size in fractions of the target: from 0.25 to 0.75 of 8
  // pixels, so pixels 2 to 5 each way. The checks below sit on both sides of that border, with 5
  // inside and 6 outside.
  DrawQuad(target, *color, 0, {0.25f, 0.25f, 0.5f, 0.5f});
  const auto pixels = ReadBack(target);
  EXPECT_EQ(pixels->GetPixel(0, 0), Color(0, 0, 1, 1));
  EXPECT_EQ(pixels->GetPixel(1, 6), Color(0, 0, 1, 1));
  EXPECT_EQ(pixels->GetPixel(2, 2), Color(1, 0, 0, 1));
  EXPECT_EQ(pixels->GetPixel(5, 5), Color(1, 0, 0, 1));
  EXPECT_EQ(pixels->GetPixel(6, 5), Color(0, 0, 1, 1));
}

// One push saves the modelview and the projection together, as both must be back at identity after
// one pop.
TEST(DrawingTest, MatricesArePushedPoppedAndMultiplied) {
  GL::LoadIdentity();
  GL::PushMatrix();
  GL::LoadOrtho();
  GL::MultMatrix(glm::translate(Matrix4x4(1.0f), Vector3(0.5f, 0, 0)));
  // Matrices are stored by column, so [3][0] is the x part of the translation.
  EXPECT_EQ(GL::Modelview()[3][0], 0.5f);
  EXPECT_NE(GL::Projection(), Matrix4x4(1.0f));
  GL::PopMatrix();
  EXPECT_EQ(GL::Modelview(), Matrix4x4(1.0f));
  EXPECT_EQ(GL::Projection(), Matrix4x4(1.0f));
  // The stack is empty again, so a further pop must throw. This holds only while other tests in
  // the process pop whatever they push.
  EXPECT_THROW(GL::PopMatrix(), InvalidOperationException);
}

TEST(DrawingTest, ModelviewMovesTheQuad) {
  auto target = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::ARGB32);
  Fill(target, Color::Black());
  auto color = MaterialFrom("Test/White", Testing::kColorShader);
  color->SetColor("_Color", Color::White());
  RenderTexture::SetActive(target);
  GL::PushMatrix();
  GL::LoadOrtho();
  // The scale applies to the vertices first and the translation after it, so the unit quad lands
  // on x 0.5 to 1 and y 0 to 0.5: columns 2 and 3, rows 0 and 1 of the target. In the other order
  // the shift would be halved to 0.25.
  GL::MultMatrix(glm::translate(Matrix4x4(1.0f), Vector3(0.5f, 0, 0)) *
                 glm::scale(Matrix4x4(1.0f), Vector3(0.5f)));
  color->SetPass(0);
  GL::Begin(GL::TRIANGLES);
  // Two triangles that share the diagonal from (0, 0) to (1, 1) and together fill the unit square.
  for (auto [x, y] : {std::pair{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {0.f, 0.f}, {1.f, 1.f}, {1.f, 0.f}})
    GL::Vertex3(x, y, 0);
  GL::End();
  GL::PopMatrix();
  const auto pixels = ReadBack(target);
  EXPECT_EQ(pixels->GetPixel(0, 0), Color::Black());
  EXPECT_EQ(pixels->GetPixel(2, 1), Color::White());
  EXPECT_EQ(pixels->GetPixel(3, 2), Color::Black());
}

TEST(DrawingTest, DrawingWithNoTargetAndNoWindowIsRefused) {
  // A target left active by an earlier test would let the draws below succeed.
  RenderTexture::SetActive(nullptr);
  auto color = MaterialFrom("Test/Color", Testing::kColorShader);
  color->SetPass(0);
  GL::Begin(GL::QUADS);
  GL::Vertex3(0, 0, 0);
  // Begin and Vertex3 are accepted without a target; the refusal comes at End.
  EXPECT_THROW(GL::End(), InvalidOperationException);
  EXPECT_THROW(GL::Clear(false, true, Color::Black()), InvalidOperationException);
  auto source = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::ARGB32);
  EXPECT_THROW(Graphics::Blit(source, nullptr), InvalidOperationException);
}

TEST(DrawingTest, ClearFillsTheWholeTargetWhateverTheViewport) {
  auto target = std::make_shared<RenderTexture>(4, 4, 0, RenderTextureFormat::RFloat);
  RenderTexture::SetActive(target);
  // The viewport covers pixel (0, 0) alone, so the check of pixel (3, 3) fails if the clear is
  // held to it.
  GL::Viewport({0, 0, 1, 1});
  GL::Clear(true, true, Color(0.25f, 0.5f, 0, 1));
  RenderTexture::SetActive(nullptr);
  const auto pixels = ReadBack(target);
  // The target stores red only, so the 0.5 given for green reads back as 0.
  EXPECT_EQ(pixels->GetPixel(3, 3), Color(0.25f, 0, 0, 1));
}

TEST(DrawingTest, BlitStretchesTheSourceAsItsFilterModeSaysAndLeavesTheDestinationActive) {
  auto source = std::make_shared<Texture2D>(2, 1, TextureFormat::RGBAFloat, false, true);
  source->SetPixels(std::vector<Color>{Color(0, 0, 0, 1), Color(1, 1, 1, 1)});
  // With Repeat, the bilinear samples at the two ends would blend in the texel from the opposite
  // side.
  source->SetWrapMode(TextureWrapMode::Clamp);
  source->Apply();
  auto dest = std::make_shared<RenderTexture>(8, 1, 0, RenderTextureFormat::ARGBFloat);

  source->SetFilterMode(FilterMode::Point);
  Graphics::Blit(source, dest);
  EXPECT_EQ(RenderTexture::Active(), dest);
  auto pixels = ReadBack(dest);
  // Eight pixels share two texels, so the step falls between pixel 3 (u = 0.4375) and pixel 4 (u =
  // 0.5625).
  EXPECT_EQ(pixels->GetPixel(3, 0).r, 0.0f);
  EXPECT_EQ(pixels->GetPixel(4, 0).r, 1.0f);

  source->SetFilterMode(FilterMode::Bilinear);
  Graphics::Blit(source, dest);
  pixels = ReadBack(dest);
  for (int x = 0; x < 8; ++x) {
    const float u = (x + 0.5f) / 8;
    // The texture's own bilinear lookup is the reference. At pixel 3 both should give 0.375, as u
    // lies that far from the black texel's centre to the white one's.
    EXPECT_NEAR(pixels->GetPixel(x, 0).r, source->GetPixelBilinear(u, 0.5f).r, 1e-3f) << x;
  }
  EXPECT_THROW(Graphics::Blit(dest, dest), ArgumentException);
  // A null source is refused here, where no material is given; the next test passes null along
  // with a material.
  EXPECT_THROW(Graphics::Blit(nullptr, dest), ArgumentNullException);
}

TEST(DrawingTest, BlitWithAMaterialRunsEveryPassWhenAskedForAll) {
  // Both passes run the same fragment code. The blend line follows the second #pass and applies to
  // that one alone, so the first overwrites the target and the second adds to it: 0.25 + 0.25 =
  // 0.5.
  auto material = MaterialFrom("Test/TwoPasses", R"(
out vec4 fragColor;
#fragment
void main() { fragColor = vec4(0.25, 0.0, 0.0, 1.0); }
#pass
#pass
#blend One One
)");
  auto dest = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGBFloat);
  Graphics::Blit(nullptr, dest, *material);
  EXPECT_EQ(ReadBack(dest)->GetPixel(1, 1).r, 0.5f);
  // Pass 0 by itself overwrites the 0.5 left by the blit before, giving 0.25 and not 0.75.
  Graphics::Blit(nullptr, dest, *material, 0);
  EXPECT_EQ(ReadBack(dest)->GetPixel(1, 1).r, 0.25f);
}

// GL reports an array of which the shader reads only element 0 as one value; it is still fed
// from the material's array.
TEST(DrawingTest, ArrayPropertiesFeedArraysWhateverPartOfThemIsUsed) {
  // KILN_PASS makes the two passes read different elements: pass 0 only the first of each array,
  // pass 1 elements further in.
  auto material = MaterialFrom("Test/Arrays", R"(
uniform vec4 _Vectors[4];
uniform float _Floats[4];
out vec4 fragColor;
#fragment
void main() {
#if KILN_PASS == 0
  fragColor = vec4(_Vectors[0].xy, _Floats[0], 1.0);
#else
  fragColor = vec4(_Vectors[2].xy, _Floats[3], 1.0);
#endif
}
#pass
#pass
)");
  // Three values are given for an array of four; the shader reads elements 0 and 2, both of which
  // are set.
  material->SetVectorArray(Shader::PropertyToID("_Vectors"),
                           {Vector4(0.25f, 0.5f, 0, 0), Vector4(0), Vector4(0.75f, 1, 0, 0)});
  material->SetFloatArray(Shader::PropertyToID("_Floats"), {0.125f, 0, 0, 0.375f});
  auto dest = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGBFloat);
  Graphics::Blit(nullptr, dest, *material, 0);
  EXPECT_EQ(ReadBack(dest)->GetPixel(1, 1), Color(0.25f, 0.5f, 0.125f, 1));
  Graphics::Blit(nullptr, dest, *material, 1);
  EXPECT_EQ(ReadBack(dest)->GetPixel(1, 1), Color(0.75f, 1, 0.375f, 1));
}

TEST(DrawingTest, AMissingPassIsReportedAndDrawsNothing) {
  auto target = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGBFloat);
  Fill(target, Color(0.5f, 0.5f, 0.5f, 1));
  auto color = MaterialFrom("Test/OnePass", Testing::kColorShader);
  color->SetColor("_Color", Color::White());
  LogCapture log;
  // A pass number out of range gives false and a logged error, where a program that fails to
  // compile throws, as the next test shows.
  EXPECT_FALSE(color->SetPass(10));
  DrawQuad(target, *color, 10);
  EXPECT_EQ(ReadBack(target)->GetPixel(0, 0), Color(0.5f, 0.5f, 0.5f, 1));
  ASSERT_FALSE(log.Errors().empty());
  EXPECT_EQ(log.Errors()[0], "Shader \"Test/OnePass\" has no pass 10; nothing drawn.");
}

TEST(DrawingTest, AProgramThatFailsToCompileIsReportedEachTimeAndItsShaderStillGoes) {
  auto broken = MaterialFrom("Test/Broken", "#fragment\nout vec4 c;\nvoid main() { c = undeclared; }\n");
  // The source is compiled when a pass is first set, not when the material is made, so the error
  // shows up here.
  EXPECT_THROW(broken->SetPass(0), Exception);
  EXPECT_THROW(broken->SetPass(0), Exception) << "the failure is not kept as a program";
  // The shader is held on its own so that it outlasts the material and can still be asked whether
  // it was destroyed.
  auto shader = broken->Shader();
  broken.reset();
  Object::DestroyImmediate(shader);
  EXPECT_TRUE(shader->IsDestroyed());
}

}  // namespace
}  // namespace Engine
