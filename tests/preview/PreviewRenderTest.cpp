// Pictures of the preview, read back as 8-bit sRGB-encoded pixels, checked by silhouette and by
// which side is brighter; pixels count as background within 2 / 255.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/KOutputMaps.h"
#include "nodes/NodeTestSupport.h"
#include "nodes/gradients/KGradientRadialNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/tone/KInvertNode.h"
#include "rendering/KPremitives.h"
#include "rendering/KPreviewRenderer.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace {

using namespace Quorvel::Kiln;

constexpr int kSide = 128;

struct Picture {
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * kSide + x) * 4]; }
  bool IsBackground(int x, int y) const {
    const Engine::Color bg = KPreviewRenderer::kBackground;
    const float expected[] = {bg.r, bg.g, bg.b};
    for (int c = 0; c < 3; ++c)
      if (std::abs(At(x, y)[c] - expected[c] * 255) > 2) return false;
    return true;
  }
  /// Pixels of row `y` that are not background: the silhouette's width there.
  int Width(int y) const {
    int n = 0;
    for (int x = 0; x < kSide; ++x) n += !IsBackground(x, y);
    return n;
  }
  int Height(int x) const {
    int n = 0;
    for (int y = 0; y < kSide; ++y) n += !IsBackground(x, y);
    return n;
  }
  /// Sum of red, green and blue over the mesh's pixels in the columns [x0, x1).
  double Brightness(int x0, int x1) const {
    double sum = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = x0; x < x1; ++x)
        if (!IsBackground(x, y)) sum += At(x, y)[0] + At(x, y)[1] + At(x, y)[2];
    return sum;
  }
};

class PreviewRender : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.SetMeshType(KPremitives::KMeshType::Sphere);
    settings.SetTessellationLevel(8);
  }
  void TearDown() override { graph->CleanUp(); }

  /// Adds a Solid Color node of `color` feeding an Output of `usage`.
  void AddMap(Engine::Color color, KTextureUsage usage) {
    auto source = KilnTest::Add<KSolidColorNode>(*graph);
    source->SetColor(KColorParameter{color});
    auto output = KilnTest::Add<KOutputNode>(*graph);
    output->SetUsage(KTextureUsageParameter{usage});
    KilnTest::Link(*graph, *source, *source->outputSlot, *output, *output->inputSlot);
  }

  Picture Render() {
    graph->Execute();
    renderer.Render(settings, OutputMapsOf(*graph), settings.GetMesh(), target, {kSide, kSide});
    return {ReadPixels8(target)};
  }

  KView3DEnvironmentSettings settings;
  std::shared_ptr<KGraph> graph = KilnTest::MakeGraph(false, 16, 16);
  KPreviewRenderer renderer;
  std::shared_ptr<Engine::RenderTexture> target = std::make_shared<Engine::RenderTexture>(
      kSide, kSide, 0, Engine::RenderTextureFormat::ARGB32, Engine::RenderTextureReadWrite::sRGB);
};

/// The silhouette's width in pixels of a sphere of radius `r` at the origin seen from distance 1.
double SphereWidth(double r) {
  return std::tan(std::asin(r)) / std::tan(KPreviewRenderer::kFieldOfView * 0.5 * M_PI / 180) * kSide;
}

TEST_F(PreviewRender, SphereIsARoundSilhouetteOnTheBackground) {
  const Picture picture = Render();
  for (auto [x, y] : {std::pair{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
    EXPECT_TRUE(picture.IsBackground(x, y)) << x << ", " << y;
  EXPECT_FALSE(picture.IsBackground(kSide / 2, kSide / 2));
  const double expected = SphereWidth(KPreviewRenderer::kFitRadius);
  EXPECT_NEAR(picture.Width(kSide / 2), expected, 2.5);
  EXPECT_NEAR(picture.Height(kSide / 2), expected, 2.5);
  // Multisampled: the rim has pixels between the sphere's colour and the background's.
  int partial = 0;
  for (int x = 0; x < kSide; ++x) {
    const std::uint8_t* p = picture.At(x, kSide / 2);
    partial += !picture.IsBackground(x, kSide / 2) && p[0] + p[1] + p[2] < 3 * 0.3 * 255 &&
               std::abs(p[0] + p[1] + p[2] - 3 * KPreviewRenderer::kBackground.r * 255) > 12;
  }
  EXPECT_GT(partial, 0);
}

TEST_F(PreviewRender, HeightMapMovesTheSilhouetteOnlyWithDisplacement) {
  const int flat = Render().Width(kSide / 2);
  AddMap(Engine::Color(1, 1, 1, 1), KTextureUsage::Height);
  settings.SetDisplacementStrength(0);
  EXPECT_NEAR(Render().Width(kSide / 2), flat, 1);
  settings.SetDisplacementStrength(1);
  // A height of 1 at full strength moves the surface out by the displacement scale.
  EXPECT_NEAR(Render().Width(kSide / 2),
              SphereWidth(KPreviewRenderer::kFitRadius + KPreviewRenderer::kDisplacementScale), 2.5);
  EXPECT_GT(Render().Width(kSide / 2), flat + 8);
}

TEST_F(PreviewRender, NormalMapChangesTheShading) {
  const Picture flat = Render();
  // Tangent-space normals tilted toward +u: the lit side moves.
  AddMap(Engine::Color(0.85f, 0.5f, 0.6f, 1), KTextureUsage::Normal);
  const Picture tilted = Render();
  EXPECT_EQ(tilted.Width(kSide / 2), flat.Width(kSide / 2));
  EXPECT_GT(std::abs(tilted.Brightness(0, kSide) - flat.Brightness(0, kSide)),
            0.05 * flat.Brightness(0, kSide));
}

TEST_F(PreviewRender, NormalMapsFollowTheOpenGLConvention) {
  // The plane seen from straight above, lit from the far side (+z, where v grows) or from the
  // right (+x, where u grows): a normal leaning up the picture (green above 0.5) or to its right
  // (red above 0.5) faces that light and is the brighter.
  settings.SetMeshType(KPremitives::KMeshType::Plane);
  settings.SetCameraAngle({90, 0, 0});
  auto fill = settings.Light1();
  fill.SetIntensity(0);
  settings.SetLight1(fill);
  const struct {
    Engine::Vector3 light;
    Engine::Color toward, away;
  } cases[] = {{{0, -1, -1}, {0.5f, 0.8f, 0.7f, 1}, {0.5f, 0.2f, 0.7f, 1}},
               {{-1, -1, 0}, {0.8f, 0.5f, 0.7f, 1}, {0.2f, 0.5f, 0.7f, 1}}};
  for (const auto& c : cases) {
    auto key = settings.Light0();
    key.SetDirection(c.light);
    settings.SetLight0(key);
    double brightness[2];
    for (int i = 0; i < 2; ++i) {
      graph->CleanUp();
      graph = KilnTest::MakeGraph(false, 16, 16);
      AddMap(i == 0 ? c.toward : c.away, KTextureUsage::Normal);
      brightness[i] = Render().Brightness(0, kSide);
    }
    EXPECT_GT(brightness[0], 1.3 * brightness[1]) << c.light.x << ", " << c.light.y << ", " << c.light.z;
  }
}

TEST_F(PreviewRender, AlbedoMapColoursTheMesh) {
  AddMap(Engine::Color(1, 0, 0, 1), KTextureUsage::Albedo);
  const Picture picture = Render();
  const std::uint8_t* centre = picture.At(kSide / 2, kSide / 2);
  EXPECT_GT(centre[0], 3 * std::max(centre[1], centre[2]));
}

TEST_F(PreviewRender, TurningTheLightMovesTheBrightSide) {
  const Picture key = Render();
  // The key light comes from the upper right: the right half is the brighter.
  EXPECT_GT(key.Brightness(kSide / 2, kSide), 1.5 * key.Brightness(0, kSide / 2));
  settings.SetLightAngle(180);
  const Picture turned = Render();
  EXPECT_GT(turned.Brightness(0, kSide / 2), 1.5 * turned.Brightness(kSide / 2, kSide));
}

// Seen from straight above, the pole is the picture's centre and every ray out from it a line
// of longitude, along which a texture that changes with u alone keeps its colour. A pole whose
// triangles take their u from one corner breaks each segment into a wedge, across which the colour
// runs from one side's to the other's. The texture is emitted, unlit, so only the mapping shows.
TEST_F(PreviewRender, SpherePoleMapsTheTextureEvenlyRoundIt) {
  constexpr int side = 256, width = 200;
  // Red to green and back twice round the sphere.
  auto emission = std::make_shared<Engine::Texture2D>(width, 1, Engine::TextureFormat::RGBA32, false);
  for (int x = 0; x < width; ++x) {
    const float wave = std::abs(2 * std::fmod(2 * (x + 0.5f) / width, 1.0f) - 1);
    emission->SetPixel(x, 0, Engine::Color(wave, 1 - wave, 0, 1));
  }
  emission->Apply();
  KPreviewMaps maps;
  maps.Set(KTextureUsage::Emission, emission);
  maps.Set(KTextureUsage::Albedo, Engine::Texture2D::BlackTexture());
  renderer.SetLighting({KPreviewEnvironment::None, 0, KToneMapper::None});
  auto dark = settings.Light0();
  dark.SetIntensity(0);
  settings.SetLight0(dark);
  settings.SetLight1(dark);
  settings.SetCameraAngle({90, 0, 0});
  const auto top = std::make_shared<Engine::RenderTexture>(side, side, 0, Engine::RenderTextureFormat::ARGB32,
                                                           Engine::RenderTextureReadWrite::sRGB);
  // From the default level up: at lower ones the tip that stays pinched is much of the pole.
  for (const int level : {16, 64}) {
    SCOPED_TRACE(::testing::Message() << "tessellation " << level);
    settings.SetTessellationLevel(level);
    renderer.Render(settings, maps, settings.GetMesh(), top, {side, side});
    const auto rgba = ReadPixels8(top);
    // Radii within the pole's triangles (which reach about 48 pixels out), beyond the pinched tip.
    int worst = 0, total = 0;
    for (int degree = 0; degree < 360; ++degree) {
      int lo = 255, hi = 0;
      for (int r = 12; r <= 40; ++r) {
        const double a = degree * M_PI / 180;
        const int x = static_cast<int>(side / 2 + r * std::cos(a));
        const int y = static_cast<int>(side / 2 + r * std::sin(a));
        const int red = rgba[(static_cast<std::size_t>(y) * side + x) * 4];
        lo = std::min(lo, red);
        hi = std::max(hi, red);
      }
      worst = std::max(worst, hi - lo);
      total += hi - lo;
    }
    // Wedges make rays of 15 to 25 levels on average and up to 90; an even mapping's are a
    // pixel's turn of the wave.
    EXPECT_LT(total / 360, 12);
    EXPECT_LT(worst, 30);
  }
  Engine::Object::DestroyImmediate(top);
}

TEST_F(PreviewRender, SubdividesEachMeshAndLevelOnce) {
  Render();
  Render();
  EXPECT_EQ(renderer.TessellationsMade(), 1u);
  settings.SetTessellationLevel(9);
  Render();
  EXPECT_EQ(renderer.TessellationsMade(), 2u);
}

// Faces that share an edge move together, so at no strength does the background show through a
// hard edge: every row of the silhouette is one run of the mesh's pixels.
TEST_F(PreviewRender, DisplacedHardEdgesStayClosed) {
  AddMap(Engine::Color(1, 1, 1, 1), KTextureUsage::Height);
  settings.SetTessellationLevel(4);
  for (const auto mesh : {KPremitives::KMeshType::Cube, KPremitives::KMeshType::Cylinder})
    for (const float strength : {0.25f, 0.5f, 1.0f})
      for (const Engine::Vector3 camera : {Engine::Vector3(30, 20, 0), Engine::Vector3(-40, 135, 0)}) {
        SCOPED_TRACE(::testing::Message() << KPremitives::Name(mesh) << " at " << strength << " from "
                                          << camera.x << ", " << camera.y);
        settings.SetMeshType(mesh);
        settings.SetDisplacementStrength(strength);
        settings.SetCameraAngle(camera);
        const Picture picture = Render();
        int gaps = 0;
        for (int y = 0; y < kSide; ++y) {
          int first = kSide, last = -1;
          for (int x = 0; x < kSide; ++x)
            if (!picture.IsBackground(x, y)) first = std::min(first, x), last = std::max(last, x);
          for (int x = first; x <= last; ++x) gaps += picture.IsBackground(x, y);
        }
        EXPECT_EQ(gaps, 0);
      }
}

// A dome made by the height map alone is shaded by its slopes: the side the key light faces is the
// brighter, and it changes sides with the light.
TEST_F(PreviewRender, HeightAloneShadesTheDisplacedSurface) {
  auto dome = KilnTest::Add<KGradientRadialNode>(*graph);
  auto invert = KilnTest::Add<KInvertNode>(*graph);
  auto output = KilnTest::Add<KOutputNode>(*graph);
  output->SetUsage(KTextureUsageParameter{KTextureUsage::Height});
  KilnTest::Link(*graph, *dome, *dome->outputSlot, *invert, *invert->inputSlot);
  KilnTest::Link(*graph, *invert, *invert->outputSlot, *output, *output->inputSlot);
  settings.SetMeshType(KPremitives::KMeshType::Plane);
  settings.SetCameraAngle({90, 0, 0});
  settings.SetDisplacementStrength(1);
  KPreviewLighting dark;
  dark.environment = KPreviewEnvironment::None;
  renderer.SetLighting(dark);
  const Picture key = Render();
  settings.SetLightAngle(180);
  const Picture turned = Render();
  const double keyRight = key.Brightness(kSide / 2 + 8, kSide - 24),
               keyLeft = key.Brightness(24, kSide / 2 - 8);
  const double turnedRight = turned.Brightness(kSide / 2 + 8, kSide - 24),
               turnedLeft = turned.Brightness(24, kSide / 2 - 8);
  EXPECT_GT(keyRight, 1.2 * keyLeft);
  EXPECT_GT(turnedLeft, 1.2 * turnedRight);
}

float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

/// glTF 2.0's metallic-roughness BRDF under one light of radiance `light` (intensity times pi over
/// pi), for the normal `n`, the eye `v` and the light `l` (toward it), in linear values.
Engine::Vector3 GltfBrdf(Engine::Vector3 albedo, float roughness, float metallic, Engine::Vector3 n,
                         Engine::Vector3 v, Engine::Vector3 l, float light) {
  const Engine::Vector3 h = glm::normalize(l + v);
  const float nl = glm::dot(n, l), nv = glm::dot(n, v), nh = glm::dot(n, h), vh = glm::dot(v, h);
  if (nl <= 0) return Engine::Vector3(0);
  const float a = std::max(roughness * roughness, 0.002f), a2 = a * a;
  const Engine::Vector3 f0 = glm::mix(Engine::Vector3(0.04f), albedo, metallic);
  const Engine::Vector3 fresnel = f0 + (Engine::Vector3(1) - f0) * std::pow(1 - vh, 5.0f);
  const float d = a2 / (M_PI * std::pow(nh * nh * (a2 - 1) + 1, 2.0f));
  const float vis =
      1 / ((nl + std::sqrt(a2 + (1 - a2) * nl * nl)) * (nv + std::sqrt(a2 + (1 - a2) * nv * nv)));
  const Engine::Vector3 diffuse = (Engine::Vector3(1) - fresnel) * albedo * (1 - metallic) / float(M_PI);
  return float(M_PI) * (diffuse + fresnel * d * vis) * light * nl;
}

// With the environment and the tone mapper off and one white light, the middle pixel of the sphere
// is the BRDF at the point seen through it, in linear values within 5 % and one 8-bit step: 8-bit
// rounding, the tessellated sphere's interpolated normal and the pixel's four samples, which on
// the steep side of a highlight move it by a few percent. A wrong term moves it by far more.
TEST_F(PreviewRender, ShadingIsTheGltfBrdfAtKnownPoints) {
  struct Case {
    float roughness, metallic, angle;
  };
  const Case cases[] = {{0.5f, 0, 0}, {0.5f, 0, 40}, {0.2f, 0, 10}, {0.9f, 0, 60},
                        {0.3f, 1, 0}, {0.3f, 1, 25}, {0.6f, 1, 50}, {0.4f, 0.5f, 20}};
  const Engine::Color albedo(0.8f, 0.5f, 0.3f, 1);
  KPreviewLighting plain;
  plain.environment = KPreviewEnvironment::None;
  plain.toneMapper = KToneMapper::None;
  renderer.SetLighting(plain);
  settings.SetTessellationLevel(32);
  KView3DEnvironmentSettings::KLightData off = settings.Light1();
  off.SetIntensity(0);
  settings.SetLight1(off);
  // The surface seen through the middle of pixel (64, 64), half a pixel off the sphere's centre.
  const Engine::Vector3 eye = settings.GetCameraPosition();
  const float reach = std::tan(glm::radians(KPreviewRenderer::kFieldOfView) / 2) * (0.5f / kSide * 2);
  const Engine::Vector3 ray = glm::normalize(settings.GetCameraRotation() * Engine::Vector3(reach, reach, 1));
  const float along =
      -glm::dot(eye, ray) - std::sqrt(std::pow(glm::dot(eye, ray), 2.0f) - glm::dot(eye, eye) +
                                      std::pow(KPreviewRenderer::kFitRadius, 2.0f));
  const Engine::Vector3 hit = eye + along * ray;
  const Engine::Vector3 n = glm::normalize(hit), v = glm::normalize(eye - hit);
  const Engine::Vector3 across = glm::normalize(glm::cross(n, Engine::Vector3(0, 1, 0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "roughness " << c.roughness << ", metallic " << c.metallic
                                      << ", light at " << c.angle << " degrees");
    graph = KilnTest::MakeGraph(false, 16, 16);
    AddMap(albedo, KTextureUsage::Albedo);
    AddMap(Engine::Color(c.roughness, c.roughness, c.roughness, 1), KTextureUsage::Roughness);
    AddMap(Engine::Color(c.metallic, c.metallic, c.metallic, 1), KTextureUsage::Metallic);
    const float angle = glm::radians(c.angle);
    const Engine::Vector3 l = n * std::cos(angle) + across * std::sin(angle);
    KView3DEnvironmentSettings::KLightData key;
    key.SetIntensity(0.7f);
    key.SetDirection(-l);
    settings.SetLight0(key);
    const Picture picture = Render();
    // The maps are 8-bit: the shader sees their rounded values.
    const auto stored = [](float v) { return std::round(v * 255) / 255; };
    const Engine::Vector3 linear(SrgbToLinear(stored(albedo.r)), SrgbToLinear(stored(albedo.g)),
                                 SrgbToLinear(stored(albedo.b)));
    const Engine::Vector3 expected = GltfBrdf(linear, stored(c.roughness), stored(c.metallic), n, v, l, 0.7f);
    const std::uint8_t* pixel = picture.At(kSide / 2, kSide / 2);
    for (int ch = 0; ch < 3; ++ch) {
      const float seen = SrgbToLinear(pixel[ch] / 255.0f);
      const float want = std::min(expected[ch], 1.0f);
      const float step = SrgbToLinear((pixel[ch] + 1) / 255.0f) - seen;
      EXPECT_NEAR(seen, want, 0.05f * want + step) << "channel " << ch;
    }
  }
}

}  // namespace
