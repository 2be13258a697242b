// Pictures of the preview, read back as 8-bit sRGB-encoded pixels, checked by silhouette and by
// which side is brighter; pixels count as background within 2 / 255.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gpu/RenderTexture.h"
#include "nodes/KOutputMaps.h"
#include "nodes/NodeTestSupport.h"
#include "nodes/outputs/KOutputNode.h"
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

TEST_F(PreviewRender, SubdividesEachMeshAndLevelOnce) {
  Render();
  Render();
  EXPECT_EQ(renderer.TessellationsMade(), 1u);
  settings.SetTessellationLevel(9);
  Render();
  EXPECT_EQ(renderer.TessellationsMade(), 2u);
}

}  // namespace
