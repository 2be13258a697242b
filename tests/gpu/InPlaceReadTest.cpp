/*
 * Checks when a shader may fetch its input texel by texel instead of sampling it with a filter,
 * and that both ways give the same picture. A noise texture is drawn through an in-place shader,
 * which reports its compiled variant in alpha, and through a plain sampling shader as reference.
 * Cases vary the input's size and the viewport, and all of them run twice so the second round can
 * show that no variant is compiled again.
 */
#include <gtest/gtest.h>

#include <optional>

#include "GpuTestSupport.h"

namespace Engine {
namespace {

using Testing::MaterialFrom;
using Testing::ReadBack;

/// Reads _MainTex in place and tells in alpha whether the read was compiled as a texel fetch;
/// _Lookup, read elsewhere, has no say in it.
constexpr std::string_view kInPlaceShader = R"(#include "KilnInput.glsl"
#property texture _MainTex black
uniform sampler2D _MainTex;
uniform sampler2D _Lookup;
out vec4 fragColor;
#fragment
void main() {
  vec3 c = KilnReadInputInPlace(_MainTex, v_uv, 0).rgb + 0.0 * texture(_Lookup, v_uv).rgb;
#ifdef KILN_IN_PLACE
  fragColor = vec4(c, 1.0);
#else
  fragColor = vec4(c, 0.0);
#endif
}
)";

// The reference always samples with texture() and writes alpha 0, which is why the comparison
// below expects 0 there.
constexpr std::string_view kFilteredShader = R"(uniform sampler2D _MainTex;
out vec4 fragColor;
#fragment
void main() { fragColor = vec4(texture(_MainTex, v_uv).rgb, 0.0); }
)";

/// Noise in every channel, different at each pixel.
constexpr std::string_view kNoiseShader = R"(out vec4 fragColor;
#fragment
void main() {
  vec2 p = gl_FragCoord.xy;
  fragColor = fract(sin(vec4(dot(p, vec2(12.9898, 78.233)), dot(p, vec2(39.3468, 11.135)),
                             dot(p, vec2(73.156, 52.235)), dot(p, vec2(27.519, 91.151)))) * 43758.5453);
}
)";

// Draws the noise on the GPU into a new texture on every call; only the material is shared. The
// pattern depends on the pixel position alone, so equal sizes and formats give equal noise.
std::shared_ptr<RenderTexture> Noise(int width, int height, RenderTextureFormat format) {
  static auto material = MaterialFrom("Test/Noise", kNoiseShader);
  auto texture = std::make_shared<RenderTexture>(width, height, 0, format, RenderTextureReadWrite::Linear);
  Testing::DrawQuad(texture, *material);
  return texture;
}

/// A full-target quad with `material`, optionally in a viewport of part of the target.
void Draw(const std::shared_ptr<RenderTexture>& target, Material& material, std::optional<Rect> viewport) {
  RenderTexture::SetActive(target);
  // Set after the target becomes active, and not reset here. Later draws without a viewport count
  // on the change of target to cover the whole surface again.
  if (viewport) GL::Viewport(*viewport);
  GL::PushMatrix();
  material.SetPass(0);
  GL::LoadOrtho();
  GL::Begin(GL::QUADS);
  for (const Vector2 corner : {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)}) {
    GL::TexCoord2(corner.x, corner.y);
    GL::Vertex3(corner.x, corner.y, 0);
  }
  GL::End();
  GL::PopMatrix();
  RenderTexture::SetActive(nullptr);
}

TEST(InPlaceReadTest, SameSizeInputsAreFetchedToTheFilteredReadsPixelsAndOthersFiltered) {
  // Different odd sides expose swapped axes, and fractions such as 0.5 / 37 are not exact in
  // binary, so the filtered read really meets rounding.
  const int width = 37, height = 23;
  for (const RenderTextureFormat format : {RenderTextureFormat::ARGB32, RenderTextureFormat::ARGBFloat}) {
    auto input = Noise(width, height, format);
    auto target = std::make_shared<RenderTexture>(width, height, 0, format, RenderTextureReadWrite::Linear);
    auto filtered = std::make_shared<RenderTexture>(width, height, 0, format, RenderTextureReadWrite::Linear);
    auto inPlace = MaterialFrom("Test/InPlace", kInPlaceShader);
    auto plain = MaterialFrom("Test/Filtered", kFilteredShader);
    plain->SetTexture("_MainTex", input);
    Testing::DrawQuad(filtered, *plain);
    const auto texels = ReadBack(input), filteredPixels = ReadBack(filtered);

    // Fetching is right only where pixel and texel coordinates agree. With an 8 x 8 viewport, the
    // centre of pixel 5 is at 5.5 / 8 = 0.6875 of the input, which is texel 25 of 37 and not texel
    // 5. The 1 x 1 default can be fetched because it has one colour everywhere.
    const struct {
      const char* what;
      std::shared_ptr<Texture> input;
      std::optional<Rect> viewport;
      bool fetched;
    } cases[] = {
        {"an input of the target's size", input, std::nullopt, true},
        {"an input of another size", Noise(width + 1, height, format), std::nullopt, false},
        {"no input: its 1 x 1 default", nullptr, std::nullopt, true},
        {"a viewport of part of the target", input, Rect{0, 0, 8, 8}, false},
    };
    for (int round = 0; round < 2; ++round) {
      // Taken at the start of the round, after the reference has been drawn, so in the second
      // round any increase comes from the cases themselves.
      const int compiledBefore = Shader::CompiledProgramCount();
      for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        inPlace->SetTexture("_MainTex", c.input);
        // This 3 x 1 texture never matches the target, yet the first and third cases must still
        // fetch: the choice depends on _MainTex alone.
        inPlace->SetTexture("_Lookup", Noise(3, 1, format));
        Draw(target, *inPlace, c.viewport);
        const auto pixels = ReadBack(target);
        // Pixel (5, 4) lies inside the 8 x 8 viewport too, so one position serves all four cases.
        EXPECT_EQ(pixels->GetPixel(5, 4).a, c.fetched ? 1.0f : 0.0f);
        // The far corner is checked because a fetch at the pixel's own position would fall outside
        // a 1 x 1 texture.
        if (!c.input) EXPECT_EQ(pixels->GetPixel(width - 1, height - 1), Color(0, 0, 0, 1)) << "the default";
        // Pixels are compared one by one only for the first case, since the others have no texel
        // of the noise input at the same position.
        if (c.input != input || c.viewport) continue;
        // The fetch gives each pixel its texel; the filtered read gives it within float rounding of
        // its weights.
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const Color texel = texels->GetPixel(x, y);
            // A fetch involves no filter weights, so equality is exact here, while the filtered
            // pixel gets a small tolerance.
            ASSERT_EQ(pixels->GetPixel(x, y), Color(texel.r, texel.g, texel.b, 1)) << x << ", " << y;
            ASSERT_TRUE(
                Testing::Near(filteredPixels->GetPixel(x, y), Color(texel.r, texel.g, texel.b, 0), 1e-5f))
                << x << ", " << y;
          }
      }
      // Ending the frame between rounds makes the compiled variants prove that they outlast it.
      Engine::EndOfFrame();
      if (round == 1) EXPECT_EQ(Shader::CompiledProgramCount(), compiledBefore) << "both variants are kept";
    }
  }
}

}  // namespace
}  // namespace Engine
