#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture.h"
#include "engine/gpu/Texture2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ui/Button.h"
#include "game/SceneRenderer.h"

using Engine::SceneManager;
using Quorvel::Fenmark::SceneRenderer;
using Quorvel::Fenmark::TextImage;

namespace {

/// Text drawn as an opaque block half as wide per character as it is tall: where it lands is
/// easy to tell, and no font is needed.
TextImage BlockText(const std::string& text, int pixelHeight) {
  TextImage image;
  image.width = static_cast<int>(text.size()) * pixelHeight / 2;
  image.height = pixelHeight;
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 255);
  return image;
}

struct Rgb {
  int r, g, b;
};

class SceneRendering : public GameFixture {
 protected:
  static constexpr int kWidth = 320, kHeight = 180;

  void SetUp() override {
    GameFixture::SetUp();
    target =
        std::make_shared<Engine::RenderTexture>(kWidth, kHeight, 24, Engine::RenderTextureFormat::ARGB32);
  }

  Engine::Scene& Load(const char* name) {
    SceneManager::LoadScene(name);
    SceneManager::Update();
    return *SceneManager::GetActiveScene();
  }

  /// The scene drawn at the current time; rows bottom-up.
  std::vector<std::uint8_t> Draw(Engine::Scene& scene) {
    renderer.Render(scene, target);
    return renderer.ReadPixels(target);
  }

  static Rgb At(const std::vector<std::uint8_t>& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return {p[i], p[i + 1], p[i + 2]};
  }

  static Rgb RowMean(const std::vector<std::uint8_t>& p, int y) {
    Rgb sum{0, 0, 0};
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = At(p, x, y);
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
    }
    return {sum.r / kWidth, sum.g / kWidth, sum.b / kWidth};
  }

  /// Mean change per pixel and channel between two pictures, over rows y0..y1.
  static double MeanChange(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int y0,
                           int y1) {
    long change = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb p = At(a, x, y), q = At(b, x, y);
        change += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      }
    return static_cast<double>(change) / (kWidth * (y1 - y0));
  }

  SceneRenderer renderer{BlockText};
  std::shared_ptr<Engine::RenderTexture> target;
};

TEST_F(SceneRendering, MenuShowsSkyOverSeaAndButtonsWithTheirLabels) {
  Engine::Scene& menu = Load("menu");
  // A background no sky or sea pixel has: any pixel left showing it was drawn over by nothing.
  menu.FindComponent<Engine::Camera>()->backgroundColor = Engine::Color(1, 0, 1, 1);
  const std::vector<std::uint8_t> p = Draw(menu);

  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = At(p, x, y);
      ASSERT_FALSE(c.r > 200 && c.g < 60 && c.b > 200) << "background showing at " << x << ", " << y;
    }
  const Rgb sky = RowMean(p, kHeight - 1), sea = RowMean(p, 0);
  EXPECT_GT(sky.b, sky.r + 40) << "a blue sky at the top of the picture";
  EXPECT_GT(sky.r + sky.g + sky.b, 2 * (sea.r + sea.g + sea.b)) << "a darker sea at the bottom";

  const Engine::Vector2Int screen{kWidth, kHeight};
  for (Engine::UI::Button* button : menu.FindComponents<Engine::UI::Button>()) {
    const Engine::Rect r = button->ScreenRect(screen);
    const int cx = static_cast<int>(r.x + r.width / 2), cy = static_cast<int>(r.y + r.height / 2);
    const Rgb label = At(p, cx, cy), fill = At(p, static_cast<int>(r.x + 6), cy);
    EXPECT_GT(label.r + label.g + label.b, 3 * 240) << button->label << ": its label at the centre";
    EXPECT_LT(fill.r + fill.g + fill.b, 3 * 90) << button->label << ": the dark fill beside the label";
  }
}

TEST_F(SceneRendering, MainSceneSeaMovesWithTimeAndTheBuoyIsDrawn) {
  Engine::Scene& main = Load("main");
  const std::vector<std::uint8_t> before = Draw(main);
  // No scene update in between: the camera and the buoy stay put, only the sea's time moves on.
  Engine::Time::Advance(0.5f);
  const std::vector<std::uint8_t> after = Draw(main);

  auto meanChange = [&](int y0, int y1) { return MeanChange(before, after, y0, y1); };
  EXPECT_GT(meanChange(0, kHeight / 3), 6) << "sea pixels change in half a second";
  EXPECT_EQ(meanChange(kHeight - 10, kHeight), 0) << "the sky stays";

  int red = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = At(after, x, y);
      red += c.r > c.g + 15 && c.r > c.b + 15;  // neither sea nor sky is ever red
    }
  EXPECT_GT(red, 20) << "the red buoy in view";
}

// The sea two milliseconds apart changes by a level or so a channel, by a few at most; a jump of
// its ripples changes it by over thirty. Across the hour, the day and the week it moves on as at
// any other moment, with the ripples computed and with a ripple texture.
TEST_F(SceneRendering, TheSeaMovesOnSmoothlyHowEverLongTheGameRuns) {
  auto ripples = std::make_shared<Engine::Texture2D>(64, 64, Engine::TextureFormat::RGBA32, false, true);
  auto pixels = ripples->Pixels8();
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7919) % 251);
  ripples->SetWrapMode(Engine::TextureWrapMode::Repeat);
  ripples->Apply(false);
  for (bool textured : {false, true}) {
    SCOPED_TRACE(textured ? "ripple texture" : "computed ripples");
    if (textured) renderer.SetWaterDetailTexture(ripples, 8);
    Engine::Scene& main = Load("main");
    // From a millisecond before `mark` to one after it; whole seconds first, so that the float
    // steps of the clock land where they should.
    auto changeAcross = [&](double mark) {
      Engine::Time::Reset();
      Engine::Time::Advance(static_cast<float>(mark - 1));
      Engine::Time::Advance(0.999f);
      const std::vector<std::uint8_t> before = Draw(main);
      Engine::Time::Advance(0.002f);
      return MeanChange(before, Draw(main), 0, kHeight / 3);
    };
    for (double mark : {100.0, 3600.0, 86400.0, 604800.0}) EXPECT_LT(changeAcross(mark), 10) << mark << " s";
  }
}

// Each window size draws the labels at heights of its own; the textures of sizes gone by go.
TEST_F(SceneRendering, LabelTexturesDoNotPileUpAsTheWindowIsResized) {
  Engine::Scene& menu = Load("menu");
  Draw(menu);
  const int settled = Engine::Texture::LiveGpuTextureCount();
  for (int width = 200; width < 1200; width += 50) {
    auto resized =
        std::make_shared<Engine::RenderTexture>(width, width / 2, 24, Engine::RenderTextureFormat::ARGB32);
    renderer.Render(menu, resized);
    Engine::RenderTexture::SetActive(nullptr);
  }
  Draw(menu);
  // The menu's labels at two sizes at most, and the window-sized targets made here, already gone.
  EXPECT_LE(Engine::Texture::LiveGpuTextureCount(), settled + 8);
}

}  // namespace
