/*
 * Checks transforms, the component life cycle and UI buttons, with each test building its own
 * Engine::Scene and driving it by direct calls. The transform tests set world values and compare
 * the resulting directions, positions and rotations within a tolerance, or exactly where nothing
 * may change. The life cycle test lets components append to one shared list, so the order of
 * entries is the result. The button tests share a fixture whose listeners append button names to a
 * list, while pointer and keyboard calls on the scene supply the input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/EventSystem.h"

using Engine::Vector3;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Transform, UpSetterIsTheShortestArcFromWorldUp) {
  Engine::Scene scene("t");
  Engine::Transform& t = scene.CreateGameObject("A").GetTransform();
  // The second vector is exactly opposite to world up, where the cross product of the two is zero
  // and gives no arc axis by itself, so that case needs a chosen perpendicular axis.
  for (Vector3 up : {Vector3(1, 1, 0), Vector3(0, -1, 0), Vector3(0.2f, -3, 0.1f), Vector3(0, 0, -2)}) {
    // Each round starts from a tilted rotation, so an up setter that merely adjusted the previous
    // rotation would fail the axis check below.
    t.SetRotation(Engine::EulerRotation({10, 80, 5}));
    t.SetUp(up);
    ExpectNear(t.Up(), glm::normalize(up));
    const Engine::Quaternion q = t.Rotation();
    // The length of a cross product is the product of both lengths times the sine of the angle. It
    // equals the axis length only at 90 degrees, which means the rotation has no extra twist
    // around world up.
    EXPECT_NEAR(glm::length(glm::cross(glm::axis(q), Vector3(0, 1, 0))), glm::length(glm::axis(q)), 1e-5f)
        << "axis at right angles to world up";
  }
  const Engine::Quaternion before = t.Rotation();
  // Neither a zero vector nor one with NaN has a direction, so both calls must leave the rotation
  // as it was, bit for bit.
  t.SetUp({0, 0, 0});
  t.SetUp({NAN, 1, 0});
  EXPECT_EQ(t.Rotation(), before);
}

TEST(Transform, ParentsComposeAndWorldValuesSurviveReparenting) {
  Engine::Scene scene("t");
  Engine::Transform& parent = scene.CreateGameObject("P").GetTransform();
  Engine::Transform& child = scene.CreateGameObject("C").GetTransform();
  parent.SetPosition({1, 2, 3});
  parent.SetRotation(Engine::EulerRotation({0, 90, 0}));
  parent.SetLocalScale({2, 2, 2});
  child.SetPosition({4, 5, 6});
  child.SetRotation(Engine::EulerRotation({30, 0, 0}));
  const Engine::Quaternion rotation = child.Rotation();

  child.SetParent(&parent);
  ExpectNear(child.Position(), {4, 5, 6}, 1e-4f);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1 instead of comparing components.
  EXPECT_NEAR(std::abs(glm::dot(child.Rotation(), rotation)), 1, 1e-6f);
  ExpectNear(parent.InverseTransformPoint(parent.TransformPoint({0.5f, -1, 7})), {0.5f, -1, 7}, 1e-4f);

  child.SetParent(nullptr, false);
  // A transform that was its own parent would turn the hierarchy into a loop, so the call throws.
  EXPECT_THROW(parent.SetParent(&parent), Engine::ArgumentException);
}

TEST(Transform, LookAtPointsForwardWithUpNearTheHint) {
  Engine::Scene scene("t");
  Engine::Transform& t = scene.CreateGameObject("A").GetTransform();
  t.SetPosition({1, 1, 1});
  // The offset from (1, 1, 1) is (0, 0, -10), which normalises to the forward direction (0, 0, -1)
  // expected below.
  t.LookAt(Vector3(1, 1, -9), {0, 1, 0});
  ExpectNear(t.Forward(), {0, 0, -1});
  ExpectNear(t.Up(), {0, 1, 0});
  t.LookAt(Vector3(1, 11, 1), {0, 1, 0});  // straight up: the hint is parallel, forward still holds
  ExpectNear(t.Forward(), {0, 1, 0});
  const Engine::Quaternion before = t.Rotation();
  // Looking at its own position gives a zero offset and so no direction; the rotation has to stay
  // exactly equal.
  t.LookAt(t.Position());
  EXPECT_EQ(t.Rotation(), before);
}

TEST(Scene, StartRunsOnceBeforeTheFirstUpdateAndLateComponentsWait) {
  std::vector<std::string> calls;
  struct Recorder : Engine::Component {
    Recorder(std::vector<std::string>& calls, char name, bool spawn)
        : calls(calls), name(name), spawn(spawn) {}
    std::vector<std::string>& calls;
    char name;
    bool spawn;
    // The braces build a two-character string, such as "Sa" for the Start of component a.
    void Start() override { calls.push_back({'S', name}); }
    void Update() override {
      calls.push_back({'U', name});
      if (spawn) {
        // Cleared so that the second scene update does not add another b.
        spawn = false;
        GetGameObject().AddComponent<Recorder>(calls, 'b', false);
      }
    }
  };
  Engine::Scene scene("t");
  scene.CreateGameObject("A").AddComponent<Recorder>(calls, 'a', true);
  scene.Update();
  scene.Update();
  // The first update starts and updates a, which adds b too late for that frame. In the second, b
  // starts before a updates, so starts come ahead of the whole round of updates.
  EXPECT_EQ(calls, (std::vector<std::string>{"Sa", "Ua", "Sb", "Ua", "Ub"}));
}

class Buttons : public ::testing::Test {
 protected:
  Buttons() : scene("ui") {
    for (const char* name : {"One", "Two", "Three"}) {
      auto& b = scene.CreateGameObject(name).AddComponent<Engine::UI::Button>();
      // The size is read before the push, so the three buttons get y values of 100, 0 and -100,
      // from top to bottom.
      b.rect = {0, 100.0f - 100.0f * static_cast<float>(buttons.size()), 200, 50};
      b.onClick.AddListener([this, name] { clicks.push_back(name); });
      buttons.push_back(&b);
    }
  }
  Engine::Vector2 Centre(int i) const {
    const Engine::Rect r = buttons[i]->ScreenRect(screen);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }

  Engine::Scene scene;
  std::vector<Engine::UI::Button*> buttons;
  std::vector<std::string> clicks;
  const Engine::Vector2Int screen{1920, 1080};
};

TEST_F(Buttons, LayoutScalesWithScreenHeightAroundTheCentre) {
  // The 200 x 50 button becomes 300 x 75, a scale of 1.5 at height 1080. Its y offset of 100
  // becomes 150, so the lower edge is 540 + 150 - 37.5 = 652.5.
  EXPECT_EQ(buttons[0]->ScreenRect(screen), (Engine::Rect{960 - 150, 540 + 150 - 37.5f, 300, 75}));
}

TEST_F(Buttons, PointerHoversPressesAndClicksOnRelease) {
  using namespace Engine::UI;
  PointerMove(scene, Centre(1), screen);
  EXPECT_TRUE(buttons[1]->IsHovered());
  EXPECT_TRUE(buttons[1]->IsSelected());
  EXPECT_EQ(buttons[1]->CurrentColor(), buttons[1]->highlightedColor);
  PointerDown(scene, Centre(1), screen);
  EXPECT_EQ(buttons[1]->CurrentColor(), buttons[1]->pressedColor);
  PointerUp(scene, Centre(1), screen);
  EXPECT_EQ(clicks, std::vector<std::string>{"Two"});

  PointerDown(scene, Centre(0), screen);  // pressed on One, released on Three: no click
  PointerUp(scene, Centre(2), screen);
  // This point is outside every button, so the move ends the hover but leaves the selection alone.
  PointerMove(scene, {5, 5}, screen);
  EXPECT_EQ(clicks, std::vector<std::string>{"Two"});
  EXPECT_FALSE(buttons[0]->IsPressed() || buttons[0]->IsHovered() || buttons[2]->IsHovered());
  EXPECT_TRUE(buttons[0]->IsSelected());  // the last button the pointer moved onto
}

TEST_F(Buttons, KeyboardNavigatesSkippingDisabledButtonsAndWraps) {
  using namespace Engine::UI;
  buttons[1]->interactable = false;
  // Nothing is selected yet: Submit clicks One without selecting it, so the first Navigate lands
  // on One and the second skips Two to reach Three.
  Submit(scene);
  Navigate(scene, 1);
  Submit(scene);
  Navigate(scene, 1);
  Submit(scene);
  Navigate(scene, -1);
  Submit(scene);
  // A direct Click on a disabled button must not reach its listeners either, so "Two" is absent
  // from the list.
  buttons[1]->Click();
  EXPECT_EQ(clicks, (std::vector<std::string>{"One", "One", "Three", "One"}));
}

}  // namespace
