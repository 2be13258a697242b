/*
 * Checks that pixels survive the ways between CPU textures, GPU textures and render targets,
 * within the precision of each format. Pixels set on a Texture2D reach the GPU on first use or
 * through Apply, are drawn into a RenderTexture by a blit or a quad, and come back through
 * ReadPixels or ReadBack. ReadPixels takes its source from the active render target, which is
 * shared state: a test must set it before reading, and those that set it put it back to null
 * before they end. The count of live GPU textures is shared too, so tests compare it with a value
 * taken beforehand instead of a fixed number.
 */
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Graphics.h"

namespace Engine {
namespace {

using Testing::Fill;
using Testing::MaterialFrom;
using Testing::Near;
using Testing::ReadBack;

// Values that 8 and 16 bits cannot hold exactly, so rounding shows.
const Color kProbe(0.2f, 0.7f, 0.33f, 0.9f);
// Half a quantisation step, with room for the float error of the conversions.
constexpr float kHalfStep8 = 0.5f / 255 + 1e-6f;
// Half a 16-bit step is only about 7.6e-6, so the allowance for float error is smaller here than
// for 8 bits.
constexpr float kHalfStep16 = 0.5f / 65535 + 1e-7f;

// A tolerance of 0 demands the exact float, which a float target read into a float texture has to
// deliver.
TEST(TextureTest, RenderTargetsOfEveryFormatHoldWhatIsDrawnWithinTheirPrecision) {
  const struct {
    RenderTextureFormat format;
    float tolerance;
    bool single;
  } cases[] = {
      {RenderTextureFormat::ARGB32, kHalfStep8, false}, {RenderTextureFormat::ARGBFloat, 0, false},
      {RenderTextureFormat::RFloat, 0, true},           {RenderTextureFormat::R8, kHalfStep8, true},
      {RenderTextureFormat::R16, kHalfStep16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    auto target = std::make_shared<RenderTexture>(3, 2, 0, c.format, RenderTextureReadWrite::Linear);
    Fill(target, kProbe);
    // A target with a single channel keeps red alone; the read fills in 0 for green and blue and 1
    // for alpha.
    const Color expected = c.single ? Color(kProbe.r, 0, 0, 1) : kProbe;
    for (auto format : {TextureFormat::RGBAFloat, TextureFormat::RGBA32}) {
      auto read = std::make_shared<Texture2D>(3, 2, format, false, true);
      // ReadPixels has no parameter for its source, so the target must be made active first.
      RenderTexture::SetActive(target);
      read->ReadPixels({0, 0, 3, 2}, 0, 0);
      // Reading into 8 bits rounds a second time, so the errors add up: an R8 target read into
      // RGBA32 may be off by two half steps, about 0.0039.
      const float tolerance = format == TextureFormat::RGBA32 ? kHalfStep8 + c.tolerance : c.tolerance;
      EXPECT_TRUE(Near(read->GetPixel(2, 1), expected, tolerance)) << read->GetPixel(2, 1);
    }
  }
  RenderTexture::SetActive(nullptr);
}

// The numbers in the table pin the values of the enumerators and of GraphicsFormat, so reordering
// the enum fails here. Both 8-bit layouts report the same graphics format.
TEST(TextureTest, CpuTexturesOfEveryFormatRoundTripThroughTheGpu) {
  const struct {
    TextureFormat format;
    int number;
    int graphicsFormat;
    float tolerance;
  } cases[] = {
      {TextureFormat::RGBA32, 4, 8, kHalfStep8},
      {TextureFormat::ARGB32, 5, 8, kHalfStep8},
      {TextureFormat::RGBAFloat, 20, 52, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    auto texture = std::make_shared<Texture2D>(2, 2, c.format, false, true);
    EXPECT_EQ(static_cast<int>(texture->Format()), c.number);
    EXPECT_EQ(texture->GraphicsFormat(), c.graphicsFormat);
    // Pixels run row by row, so the fourth colour, opaque red, is the one at (1, 1) that is
    // checked after the round trip.
    texture->SetPixels(std::vector<Color>{kProbe, Color::White(), Color::Clear(), Color(1, 0, 0, 1)});
    EXPECT_TRUE(Near(texture->GetPixel(0, 0), kProbe, c.tolerance));
    texture->Apply();
    auto target = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGBFloat);
    // Source and target have the same size, so with point filtering each target pixel takes
    // exactly one texel.
    texture->SetFilterMode(FilterMode::Point);
    Graphics::Blit(texture, target);
    RenderTexture::SetActive(nullptr);
    const auto read = ReadBack(target);
    // The comparison is with the stored CPU pixel and not with kProbe. Rounding to 8 bits has
    // already happened there, so the trip through a float target may add next to nothing.
    EXPECT_TRUE(Near(read->GetPixel(0, 0), texture->GetPixel(0, 0), 1e-6f)) << read->GetPixel(0, 0);
    EXPECT_EQ(read->GetPixel(1, 1), Color(1, 0, 0, 1));
  }
  // The last constructor argument marks the data as linear; the same 8-bit format without it
  // reports 4 instead of 8.
  EXPECT_EQ(Texture2D(4, 4, TextureFormat::RGBA32, false, false).GraphicsFormat(), 4);
  EXPECT_THROW(Texture2D(0, 1), ArgumentException);
  // The cast forces a number through that the texture does not support as a format, so the
  // constructor has to check its argument at run time.
  EXPECT_THROW(Texture2D(1, 1, static_cast<TextureFormat>(3)), ArgumentException);
}

// The values 0.25 and 0.5 are exact in binary, so the float results can be compared for equality.
TEST(TextureTest, ChangesReachTheGpuOnlyThroughApply) {
  auto texture = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBAFloat, false, true);
  texture->SetPixel(0, 0, Color(0.25f, 0, 0, 1));
  auto target = std::make_shared<RenderTexture>(1, 1, 0, RenderTextureFormat::ARGBFloat);
  Graphics::Blit(texture, target);
  EXPECT_EQ(ReadBack(target)->GetPixel(0, 0).r, 0.25f) << "first use uploads";
  texture->SetPixel(0, 0, Color(0.5f, 0, 0, 1));
  Graphics::Blit(texture, target);
  // Still the old value: SetPixel changed the CPU copy, and the texture already on the GPU is not
  // refreshed by being drawn again.
  EXPECT_EQ(ReadBack(target)->GetPixel(0, 0).r, 0.25f);
  texture->Apply();
  Graphics::Blit(texture, target);
  EXPECT_EQ(ReadBack(target)->GetPixel(0, 0).r, 0.5f);
  RenderTexture::SetActive(nullptr);
}

TEST(TextureTest, PixelsGoStraightIntoATargetOfTheirSizeAndFormatWhileNotOnTheGpu) {
  const int w = 5, h = 3;
  for (const bool isFloat : {false, true}) {
    SCOPED_TRACE(isFloat ? "float" : "8-bit");
    Texture2D source(w, h, isFloat ? TextureFormat::RGBAFloat : TextureFormat::RGBA32, false, true);
    // Red rises along x, green along y and blue along both, so every pixel differs and a flipped
    // row or swapped channel would show in the comparison.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) source.SetPixel(x, y, Color(x / 4.0f, y / 2.0f, 0.1f * (x + y), 0.6f));
    const auto format = isFloat ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32;
    // Taken before the target exists. If the source were uploaded on the way, the count would rise
    // by 2 and not by 1.
    const int texturesBefore = Texture::LiveGpuTextureCount();
    auto target = std::make_shared<RenderTexture>(w, h, 0, format);
    ASSERT_TRUE(source.WritePixelsInto(*target));
    EXPECT_EQ(Texture::LiveGpuTextureCount(), texturesBefore + 1) << "the target alone";
    EXPECT_EQ(ReadBack(target)->GetPixels(), source.GetPixels());
    // Other sizes and formats, and a texture on the GPU, whose copy may differ, are left alone.
    auto wider = std::make_shared<RenderTexture>(w + 1, h, 0, format);
    auto other = std::make_shared<RenderTexture>(
        w, h, 0, isFloat ? RenderTextureFormat::ARGB32 : RenderTextureFormat::ARGBFloat);
    EXPECT_FALSE(source.WritePixelsInto(*wider));
    EXPECT_FALSE(source.WritePixelsInto(*other));
    // Size and format still match the target, so being on the GPU is the only reason left for the
    // refusal that follows.
    source.Apply();
    EXPECT_FALSE(source.WritePixelsInto(*target));
  }
}

// A 4 x 4 texture has the levels 4 x 4, 2 x 2 and 1 x 1, hence three.
TEST(TextureTest, MipmapsAreBuiltFromTheTopLevel) {
  auto texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBAFloat, true, true);
  EXPECT_EQ(texture->MipmapCount(), 3);
  std::vector<Color> checker;
  // i / 4 is the row, and adding it shifts the pattern by one on each row: pixel 3 is white and so
  // is pixel 4, which starts the next row. Each 2 x 2 block then holds two white and two black
  // texels, so the smaller levels are 0.5 throughout.
  for (int i = 0; i < 16; ++i) checker.push_back((i + i / 4) % 2 ? Color::White() : Color::Black());
  texture->SetPixels(checker);
  texture->SetFilterMode(FilterMode::Trilinear);
  auto small = std::make_shared<RenderTexture>(1, 1, 0, RenderTextureFormat::ARGBFloat);
  Graphics::Blit(texture, small);
  EXPECT_NEAR(ReadBack(small)->GetPixel(0, 0).r, 0.5f, 1e-3f) << "a 1 x 1 target samples the last level";
  RenderTexture::SetActive(nullptr);
}

TEST(TextureTest, GetPixelBilinearWrapsAsTheGpuDoes) {
  // A 4 x 1 ramp sampled left of, inside and right of [0, 1] on the CPU and the GPU alike.
  auto ramp = std::make_shared<Texture2D>(4, 1, TextureFormat::RGBAFloat, false, true);
  // The texel centres lie at u = 0.125, 0.375, 0.625 and 0.875. Clamped at u = 0.25, a sample
  // falls midway between 0 and 0.25 and gives 0.125; repeated at u = 0, it falls midway between
  // the last texel and the first and gives 0.5.
  ramp->SetPixels(
      std::vector<Color>{Color(0, 0, 0, 1), Color(0.25f, 0, 0, 1), Color(0.5f, 0, 0, 1), Color(1, 0, 0, 1)});
  auto sampler = MaterialFrom("Test/Sample", R"(
uniform sampler2D _MainTex;
uniform vec4 _Range;
out vec4 fragColor;
#fragment
void main() { fragColor = texture(_MainTex, vec2(mix(_Range.x, _Range.y, v_uv.x), 0.5)); }
)");
  sampler->SetTexture("_MainTex", ramp);
  // The range spans four widths of the ramp, so the 32 pixels of the target cover repeats and
  // mirrored copies on both sides of the texture.
  sampler->SetVector("_Range", Vector4(-1.5f, 2.5f, 0, 0));
  auto target = std::make_shared<RenderTexture>(32, 1, 0, RenderTextureFormat::ARGBFloat);
  const struct {
    TextureWrapMode mode;
    float u;
    float expected;
  } cases[] = {
      {TextureWrapMode::Clamp, -0.2f, 0},      {TextureWrapMode::Clamp, 1.3f, 1},
      {TextureWrapMode::Clamp, 0.25f, 0.125f}, {TextureWrapMode::Repeat, 1.25f, 0.125f},
      {TextureWrapMode::Repeat, 0.0f, 0.5f},   {TextureWrapMode::Mirror, -0.25f, 0.125f},
      {TextureWrapMode::Mirror, 1.125f, 1.0f}, {TextureWrapMode::MirrorOnce, -0.25f, 0.125f},
      {TextureWrapMode::MirrorOnce, -1.3f, 1},
  };
  // MirrorOnce reflects about 0 and then clamps: -0.25 reads as 0.25, while -1.3 reads as 1.3 and
  // ends on the last texel, 1.
  for (const auto& c : cases) {
    ramp->SetWrapMode(c.mode);
    EXPECT_NEAR(ramp->GetPixelBilinear(c.u, 0.5f).r, c.expected, 1e-5f)
        << static_cast<int>(c.mode) << " at " << c.u;
  }
  // Wrap and filter modes change on the ramp after the material has been given it, so each draw
  // has to pick up the current modes. The CPU lookup has to follow the filter mode as well, or the
  // point-filtered rounds would disagree.
  for (auto mode : {TextureWrapMode::Repeat, TextureWrapMode::Clamp, TextureWrapMode::Mirror,
                    TextureWrapMode::MirrorOnce}) {
    ramp->SetWrapMode(mode);
    for (auto filter : {FilterMode::Point, FilterMode::Bilinear}) {
      ramp->SetFilterMode(filter);
      Testing::DrawQuad(target, *sampler);
      const auto read = ReadBack(target);
      for (int x = 0; x < 32; ++x) {
        // The u at the centre of pixel x, as the shader computes it. Pixel 0 gives -1.4375, which
        // is -5.75 texels; every sample lies a quarter or three quarters into a texel, so point
        // filtering does not sit on an edge where rounding could go either way.
        const float u = -1.5f + 4.0f * (x + 0.5f) / 32;
        // GPUs interpolate with weights of limited precision, so this tolerance is wider than the
        // one for the CPU values above.
        ASSERT_NEAR(read->GetPixel(x, 0).r, ramp->GetPixelBilinear(u, 0.5f).r, 2e-3f)
            << "wrap " << static_cast<int>(mode) << " filter " << static_cast<int>(filter) << " u " << u;
      }
    }
  }
}

TEST(TextureTest, GetAndSetPixelWrapOutOfRangeCoordinates) {
  Texture2D texture(2, 2, TextureFormat::RGBAFloat, false, true);
  texture.SetPixel(0, 0, Color(1, 0, 0, 1));
  texture.SetWrapMode(TextureWrapMode::Repeat);
  // With a width and height of 2, repeating takes both 2 and -2 back to 0.
  EXPECT_EQ(texture.GetPixel(2, -2), Color(1, 0, 0, 1));
  texture.SetWrapMode(TextureWrapMode::Clamp);
  EXPECT_EQ(texture.GetPixel(-5, -1), Color(1, 0, 0, 1));
  // Three colours cannot fill the four pixels of a 2 x 2 texture.
  EXPECT_THROW(texture.SetPixels(std::vector<Color>(3)), ArgumentException);
}

TEST(TextureTest, ReadPixelsReadsTheActiveTargetIntoAnyPlaceThatFits) {
  auto red = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGB32);
  auto blue = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGB32);
  Fill(red, Color(1, 0, 0, 1));
  Fill(blue, Color(0, 0, 1, 1));
  Texture2D texture(4, 4, TextureFormat::RGBA32, false, true);
  RenderTexture::SetActive(blue);
  // The rectangle is x, y, width and height in the active target, and the last two arguments are
  // the place in the texture. This copies one blue pixel to (3, 2).
  texture.ReadPixels({1, 1, 1, 1}, 3, 2);
  RenderTexture::SetActive(red);
  texture.ReadPixels({0, 0, 2, 1}, 0, 0);
  EXPECT_EQ(texture.GetPixel(3, 2), Color(0, 0, 1, 1));
  EXPECT_EQ(texture.GetPixel(1, 0), Color(1, 0, 0, 1));
  // Just beyond the strip of two red pixels, so this texel and the one above the strip must keep
  // the clear colour of a new texture.
  EXPECT_EQ(texture.GetPixel(2, 0), Color::Clear());
  EXPECT_EQ(texture.GetPixel(0, 1), Color::Clear());

  // Starting at x = 1 with a width of 2 needs three columns, and the target has two. In the next
  // call the rectangle is valid but would reach column 4 of a texture whose last column is 3.
  EXPECT_THROW(texture.ReadPixels({1, 0, 2, 1}, 0, 0), ArgumentException) << "leaves the target";
  EXPECT_THROW(texture.ReadPixels({0, 0, 2, 2}, 3, 0), ArgumentException) << "does not fit";
  EXPECT_THROW(texture.ReadPixels({0, 0, -1, 1}, 0, 0), ArgumentException);
  RenderTexture::SetActive(nullptr);
  // The rectangle itself is fine; what is missing is an active target, hence a different exception
  // type.
  EXPECT_THROW(texture.ReadPixels({0, 0, 1, 1}, 0, 0), InvalidOperationException);
}

TEST(TextureTest, ReadPixelsWidensEveryOtherLayoutIntoThePlaceAsked) {
  const RenderTextureFormat targets[] = {RenderTextureFormat::ARGB32, RenderTextureFormat::ARGBFloat,
                                         RenderTextureFormat::RFloat, RenderTextureFormat::R8,
                                         RenderTextureFormat::R16};
  for (auto targetFormat : targets) {
    for (auto textureFormat : {TextureFormat::RGBA32, TextureFormat::RGBAFloat}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(targetFormat)) + " into " +
                   std::to_string(static_cast<int>(textureFormat)));
      auto target = std::make_shared<RenderTexture>(3, 2, 0, targetFormat);
      Fill(target, kProbe);
      const bool single = target->ChannelCount() == 1;
      const Color expected = single ? Color(kProbe.r, 0, 0, 1) : kProbe;
      Texture2D texture(4, 4, textureFormat, false, true);
      RenderTexture::SetActive(target);
      // The 2 x 2 block lands on columns 2 and 3 and rows 1 and 2. The checks below take two
      // opposite corners of it and then texels just outside it to the left, above and below.
      texture.ReadPixels({1, 0, 2, 2}, 2, 1);
      for (auto [x, y] : {std::pair(2, 1), std::pair(3, 2)})
        EXPECT_TRUE(Near(texture.GetPixel(x, y), expected, 2 * kHalfStep8)) << texture.GetPixel(x, y);
      for (auto [x, y] : {std::pair(1, 1), std::pair(2, 3), std::pair(3, 0)})
        EXPECT_EQ(texture.GetPixel(x, y), Color::Clear()) << x << ", " << y;
    }
  }
  // Float values reach 8 bits clamped and rounded half up, as SetPixel stores them.
  auto target = std::make_shared<RenderTexture>(1, 1, 0, RenderTextureFormat::ARGBFloat);
  // Red is clamped to 255 and green to 0. Blue is 0.5 * 255 = 127.5 and rounds up to 128, and
  // alpha is 0.2 * 255 = 51.
  const Color wide(1.5f, -0.25f, 0.5f, 0.2f);
  Fill(target, wide);
  Texture2D read(1, 1, TextureFormat::RGBA32, false, true);
  RenderTexture::SetActive(target);
  read.ReadPixels({0, 0, 1, 1}, 0, 0);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(read.Pixels8().begin(), read.Pixels8().end()),
            (std::vector<std::uint8_t>{255, 0, 128, 51}));
  Texture2D set(1, 1, TextureFormat::RGBA32, false, true);
  set.SetPixel(0, 0, wide);
  // Both ways of storing a float colour in 8 bits must agree, or a pixel would depend on how it
  // got there.
  EXPECT_EQ(set.GetPixel(0, 0), read.GetPixel(0, 0));

  // A tall target is widened in bands of rows; each row still lands where it belongs.
  auto tall = std::make_shared<RenderTexture>(256, 1500, 0, RenderTextureFormat::ARGBFloat);
  auto uv = MaterialFrom("Test/Uv", Testing::kUvShader);
  Testing::DrawQuad(tall, *uv);
  Texture2D rows(256, 1500, TextureFormat::RGBA32, false, true);
  RenderTexture::SetActive(tall);
  // Skips the lowest 100 rows in both the target and the texture, so each row keeps its number and
  // row 99 must remain clear.
  rows.ReadPixels({0, 100, 256, 1400}, 0, 100);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(rows.GetPixel(7, 99), Color::Clear());
  // Green holds the height of the pixel centre, (y + 0.5) / 1500, so the expected value identifies
  // where a row came from.
  for (int y = 100; y < 1500; y += 37)
    EXPECT_NEAR(rows.GetPixel(7, y).g, (y + 0.5f) / 1500, kHalfStep8) << "row " << y;
}

TEST(TextureTest, PixelViewsAndImagesShareTheBottomRowFirstLayout) {
  // Two pixels of four bytes each, so byte 4 is the red of the second pixel and byte 7 its alpha.
  Image image{2, 1, PixelDepth::UInt8, {10, 20, 30, 40, 50, 60, 70, 80}, {}};
  auto texture = Texture2D::FromImage(image);
  EXPECT_EQ(texture->Format(), TextureFormat::RGBA32);
  EXPECT_TRUE(texture->IsLinear());
  EXPECT_EQ(texture->Pixels8()[4], 50);
  const ImageView view = texture->View();
  EXPECT_EQ(view.width, 2);
  EXPECT_EQ(view.depth, PixelDepth::UInt8);
  EXPECT_EQ(std::to_integer<int>(view.pixels[7]), 80);
  // Seven bytes are left where 2 x 1 x 4 = 8 are needed, and FromImage has to refuse the image.
  image.rgba8.pop_back();
  EXPECT_THROW(Texture2D::FromImage(image), ArgumentException);
}

TEST(TextureTest, BlackTextureIsTransparentBlackAndNotCountedAsLive) {
  const int before = Texture::LiveGpuTextureCount();
  auto black = Texture2D::BlackTexture();
  // Each call returns the same shared texture. It outlives the test, so counting it would make the
  // result depend on which test used it first.
  EXPECT_EQ(black, Texture2D::BlackTexture());
  auto target = std::make_shared<RenderTexture>(2, 2, 0, RenderTextureFormat::ARGBFloat);
  // White beforehand, so the clear pixel found later can only come from the blit.
  Fill(target, Color::White());
  Graphics::Blit(black, target);
  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(ReadBack(target)->GetPixel(1, 1), Color::Clear());
  // The target counts as live, so it has to go before the count is compared.
  target.reset();
  EXPECT_EQ(Texture::LiveGpuTextureCount(), before);
}

TEST(TextureTest, TexturesMaterialsAndTargetsLeaveNoGpuTextureBehind) {
  // Taken once, ahead of the loop, so anything left over from one round also shows in the later
  // ones.
  const int before = Texture::LiveGpuTextureCount();
  for (int i = 0; i < 3; ++i) {
    auto source = std::make_shared<Texture2D>(8, 8, TextureFormat::RGBA32, true, true);
    source->Apply();
    auto target = std::make_shared<RenderTexture>(8, 8, 0, RenderTextureFormat::ARGB32);
    auto material = MaterialFrom("Test/Leak", R"(
uniform sampler2D _MainTex;
out vec4 fragColor;
#fragment
void main() { fragColor = texture(_MainTex, v_uv); }
)");
    material->SetTexture("_MainTex", source);
    Testing::DrawQuad(target, *material);
    auto read = ReadBack(target);
    // Destroy only marks the object, whose GPU texture goes at EndOfFrame; that is why the count
    // is still above the starting value just before that call.
    Object::Destroy(source);
    Object::Destroy(read);
    Object::DestroyImmediate(target);
    EXPECT_GT(Texture::LiveGpuTextureCount(), before);
    EndOfFrame();
    // The local pointers, and the material that was given the source, are still in scope here, so
    // the GPU textures must be released by the destroy calls and not by the last shared pointer
    // going away.
    EXPECT_EQ(Texture::LiveGpuTextureCount(), before) << "round " << i;
  }
}

}  // namespace
}  // namespace Engine
