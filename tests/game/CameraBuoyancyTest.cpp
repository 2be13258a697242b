/*
 * Drives a floating object over a water surface and checks where it ends up and how it is turned.
 * The fixture places both in one scene; each scene update samples the water around the floater,
 * moves it to the average of the samples and eases its up direction toward the estimated normal.
 * The easing factor is speed times 0.01667, held between 0 and 1, and is applied per update, not
 * per elapsed second. The last two tests query WaterSurface directly with an explicit time and
 * need no scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "engine/scene/Scene.h"
#include "game/FCameraBuoyancyController.h"
#include "game/WaterSurface.h"

using Engine::Quaternion;
using Engine::Vector3;
using Quorvel::Fenmark::FCameraBuoyancyController;
using Quorvel::Fenmark::WaterSurface;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A still water plane (no waves) and a floating object above it, tilted and turned.
class Buoyancy : public GameFixture {
 protected:
  // The initialisers build on each other: the objects come from the scene, and the transform comes
  // from the floater.
  Buoyancy()
      : scene("test"),
        water(scene.CreateGameObject("Water").AddComponent<WaterSurface>()),
        floater(scene.CreateGameObject("Floater").AddComponent<FCameraBuoyancyController>()),
        t(floater.GetTransform()) {
    floater.water = &water;
    t.SetPosition({2, 5, -3});
    t.SetRotation(Engine::EulerRotation({20, 35, 10}));
  }

  // Members are initialised in the order declared here, so the scene has to stay first and the
  // transform after the floater.
  Engine::Scene scene;
  WaterSurface& water;
  FCameraBuoyancyController& floater;
  Engine::Transform& t;
};

TEST_F(Buoyancy, UnsetWaterChangesNothing) {
  floater.water = nullptr;
  // At this speed a single update would turn the object the whole way, so a missed null check
  // could not hide behind a small step.
  floater.speed = 60;
  const Vector3 position = t.Position();
  const Quaternion rotation = t.Rotation();
  scene.Update();
  EXPECT_EQ(t.Position(), position);
  EXPECT_EQ(t.Rotation(), rotation);
}

TEST_F(Buoyancy, FlatStillSurfaceMovesToItsHeightAndEasesUpTowardWorldUp) {
  water.GetTransform().SetPosition({0, 1.5f, 0});
  floater.speed = 30;
  // This is 0.5001, so each update closes about half of the remaining gap.
  const float ease = 30 * 0.01667f;
  Vector3 expectedUp = t.Up();
  for (int frame = 0; frame < 3; ++frame) {
    // Mirrors the controller's step: blend linearly, then normalise, since a blend of two unit
    // vectors is shorter than one. Each frame starts from the previous result, so the steps build
    // up.
    expectedUp = glm::normalize(expectedUp + (Vector3(0, 1, 0) - expectedUp) * ease);
    scene.Update();
    ExpectNear(t.Position(), {2, 1.5f, -3});
    ExpectNear(t.Up(), expectedUp);
  }
  EXPECT_GT(t.Up().y, 0.99f);
}

TEST_F(Buoyancy, SpeedSetsThePerFrameEasingFactor) {
  // On a plane tilted 20 degrees about z the estimated normal is the plane's normal, so a full
  // step lands exactly on it.
  water.GetTransform().SetRotation(Engine::EulerRotation({0, 0, 20}));
  const Vector3 planeNormal = water.GetTransform().Up();
  struct Case {
    float speed;
    bool jumps;
  };
  // Negative speeds count as 0 and large ones as a full step. 59.99 × 0.01667 is about 1.00003,
  // just past the point where the factor is capped; 500 would give 8.3 and overshoot without the
  // cap.
  for (const Case c :
       {Case{0, false}, Case{-5, false}, Case{-1000, false}, Case{59.99f, true}, Case{500, true}}) {
    // Every case starts from the same tilt, otherwise a jump in one case would leave nothing to
    // see in the next.
    t.SetRotation(Engine::EulerRotation({20, 35, 10}));
    const Vector3 before = t.Up();
    floater.speed = c.speed;
    scene.Update();
    ExpectNear(t.Up(), c.jumps ? planeNormal : before);
  }
}

TEST_F(Buoyancy, OnATiltedPlaneTheAverageIsTheProjectionOfThePosition) {
  water.GetTransform().SetPosition({0, -1, 0});
  water.GetTransform().SetRotation(Engine::EulerRotation({15, 0, -25}));
  scene.Update();
  const Engine::Transform& w = water.GetTransform();
  Vector3 local = w.InverseTransformPoint({2, 5, -3});
  // Clearing y in the water's own space drops the point along the plane's normal, not along world
  // y, so the expected x and z shift as well.
  local.y = 0;
  ExpectNear(t.Position(), w.TransformPoint(local), 1e-4f);
}

TEST_F(Buoyancy, WithoutLookAtTheRotationIsTheShortestArcFromWorldUp) {
  water.GetTransform().SetRotation(Engine::EulerRotation({10, 0, 20}));
  floater.speed = 20;
  scene.Update();
  const Quaternion q = t.Rotation();
  // The shortest arc from world up turns about a horizontal axis, which leaves no y part in the
  // quaternion.
  EXPECT_NEAR(q.y, 0, 1e-6f);  // no turn about the vertical of its own
  const Quaternion expected = Engine::FromToRotation({0, 1, 0}, t.Up());
  // A quaternion and its negative stand for the same rotation, so only the size of the dot product
  // counts.
  EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1, 1e-6f);
}

TEST_F(Buoyancy, LookAtTurnsForwardToTheTargetKeepingTheEasedUp) {
  Engine::Transform& target = scene.CreateGameObject("Target").GetTransform();
  target.SetPosition({12, 0, 20});
  floater.lookAt = &target;
  floater.speed = 60;
  scene.Update();
  // The position is read after the update, so the aim must be taken from where the object was
  // moved to, not from its old height of 5.
  ExpectNear(t.Forward(), glm::normalize(target.Position() - t.Position()));
  // Target and water both lie at height 0, so forward is level and up can be vertical at the same
  // time.
  EXPECT_GT(t.Up().y, 0.99f);
  EXPECT_NEAR(glm::dot(t.Right(), Vector3(0, 1, 0)), 0, 1e-5f);  // up hint (0, 1, 0): no roll
}

TEST_F(Buoyancy, RunsInEditModeWhereOtherComponentsDoNot) {
  // An ordinary component serves as the control: its count must stay at 0 while the floater moves.
  struct Counter : Engine::Component {
    int updates = 0;
    void Update() override { ++updates; }
  };
  auto& counter = scene.CreateGameObject("Counter").AddComponent<Counter>();
  scene.Update(true);
  EXPECT_EQ(counter.updates, 0);
  // The floater started at height 5, so 0 proves that its update ran.
  EXPECT_EQ(t.Position().y, 0);
}

TEST_F(Buoyancy, FollowsMovingWaves) {
  water.waves = {{{1, 0}, 0.5f, 8, 0, 1}};
  floater.speed = 10;
  // Both start on the wrong side of the expected range, so the first frames replace them.
  float lowest = 1, highest = -1;
  // 240 frames are four seconds. A wave eight units long takes about 2.3 seconds to pass, so both
  // a crest and a trough are seen.
  for (int frame = 0; frame < 240; ++frame) {
    Engine::Time::Advance(1 / 60.0f);
    scene.Update();
    lowest = std::min(lowest, t.Position().y);
    highest = std::max(highest, t.Position().y);
    EXPECT_NEAR(t.Position().x, 2, 1e-4f);  // a sine wave moves the water up and down only
  }
  // The five samples span two units of an eight-unit wave: the average rides a little lower.
  EXPECT_GT(highest, 0.3f);
  EXPECT_LT(lowest, -0.3f);
}

TEST(WaterSurface, SineWaveHeightNormalAndPeriod) {
  WaterSurface water;
  const float wavelength = 6, amplitude = 0.4f;
  water.waves = {{{0, 1}, amplitude, wavelength, 0, 1}};
  // Deep-water waves follow omega = sqrt(g k). For a wavelength of 6, k is about 1.047, omega
  // about 3.205 and the period about 1.96 seconds.
  const double k = 6.283185307179586 / wavelength, omega = std::sqrt(9.81 * k);
  // At 1234.5 seconds the phase is near 3957 radians, where neighbouring floats are about 0.00024
  // apart, so the late time tests the precision of the phase.
  for (double time : {0.0, 0.7, 1234.5}) {
    for (float z : {0.0f, 1.1f, -4.0f}) {
      // The queried height of 9 must not matter: the expected position takes its y from the wave
      // alone.
      const auto s = water.SampleAt({3, 9, z}, false, time);
      ExpectNear(s.position, {3, static_cast<float>(amplitude * std::sin(k * z - omega * time)), z}, 1e-4f);
      // The slope is the derivative of the height along z, and a surface y = f(z) has the normal
      // (0, 1, -f') before normalising.
      const float slope = static_cast<float>(amplitude * k * std::cos(k * z - omega * time));
      ExpectNear(s.normal, glm::normalize(Vector3(0, 1, -slope)), 1e-4f);
      // One full period later the surface must be back where it was.
      ExpectNear(water.SampleAt({3, 0, z}, false, time + 6.283185307179586 / omega).position, s.position,
                 1e-3f);
    }
  }
}

TEST(WaterSurface, RipplesOnlyWhenAskedAndSteepWavesGatherTowardCrests) {
  WaterSurface water;
  water.ripples = {{{1, 0}, 0.05f, 1, 0, 1}};
  EXPECT_EQ(water.SampleAt({0.3f, 0, 0}, false, 0).position, Vector3(0.3f, 0, 0));
  EXPECT_NE(water.SampleAt({0.3f, 0, 0}, true, 0).position.y, 0);

  water.ripples.clear();
  water.waves = {{{1, 0}, 0.3f, 10, 1, 1}};
  // Points a quarter wavelength either side of a crest move toward it.
  const float crest = 2.5f;  // sin(k x) = 1 at x = wavelength / 4
  // The two queries are at x = 0 and x = 5, where the sine is 0, so what is compared is the
  // sideways shift toward the crest at 2.5.
  EXPECT_GT(water.SampleAt({crest - 2.5f, 0, 0}, false, 0).position.x, crest - 2.5f);
  EXPECT_LT(water.SampleAt({crest + 2.5f, 0, 0}, false, 0).position.x, crest + 2.5f);
}

}  // namespace
