#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/gpu/RenderTexture.h"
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

  auto meanChange = [&](int y0, int y1) {
    long change = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb a = At(before, x, y), b = At(after, x, y);
        change += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    return static_cast<double>(change) / (kWidth * (y1 - y0));
  };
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

}  // namespace
