/*
 * Turns scene JSON into live scenes and checks the references, the error messages and what a
 * failed load leaves behind. Text cases go straight through Read, while file cases go through
 * SceneManager, where LoadScene checks the name and leaves a request that is carried out later.
 * ApplyPendingLoad throws when that load fails, whereas Update logs the error and goes on. In both
 * cases the scene that was active stays active.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameFixture.h"
#include "engine/Log.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/ui/Button.h"
#include "game/FCameraBuoyancyController.h"
#include "game/GameManager.h"

using Engine::SceneManager;

namespace {

// The caller owns the returned scene, which does not become the active one. The registry must
// already hold the component types, so tests using this need the fixture's SetUp.
std::unique_ptr<Engine::Scene> Read(const std::string& text) {
  return Engine::ReadScene("test", Engine::Json::Parse(text), SceneManager::Registry());
}

TEST_F(GameFixture, BothShippedScenesLoadWithTheirReferences) {
  for (const char* name : {"menu", "main"}) {
    SceneManager::LoadScene(name);
    ASSERT_NO_THROW(SceneManager::ApplyPendingLoad()) << name;
  }
  // The loop loaded main last, so it is the active scene here; the order of the names matters.
  Engine::Scene& main = *SceneManager::GetActiveScene();
  auto* rig = main.Find("CameraRig")->GetComponent<Quorvel::Fenmark::FCameraBuoyancyController>();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->water, main.Find("Water")->GetComponent<Quorvel::Fenmark::WaterSurface>());
  // The file names an object, and the field receives that object's transform, just as water above
  // receives a component of its own type.
  EXPECT_EQ(rig->lookAt, &main.Find("Buoy")->GetTransform());
  EXPECT_EQ(main.Find("Camera")->GetTransform().Parent(), &main.Find("CameraRig")->GetTransform());
}

TEST_F(GameFixture, ReferencesMayPointForwardAndTransformsCompose) {
  // Manager names Go before Go is listed, so references can be resolved only once all objects and
  // their components exist. An explicit null leaves the field empty.
  auto scene = Read(R"({"objects": [
      {"name": "Manager", "components": [{"type": "Quorvel.Fenmark.GameManager", "startBtn": "Go", "exitBtn": null}]},
      {"name": "Go", "parent": "Manager", "position": {"x": 1, "y": 2, "z": 3}, "scale": {"x": 2, "y": 2, "z": 2},
       "eulerAngles": {"x": 0, "y": 90, "z": 0},
       "components": [{"type": "Engine.UI.Button", "label": "Go", "rect": {"x": 5, "y": 6, "width": 7, "height": 8}}]}]})");
  auto* manager = scene->Find("Manager")->GetComponent<Quorvel::Fenmark::GameManager>();
  auto* go = scene->Find("Go")->GetComponent<Engine::UI::Button>();
  EXPECT_EQ(manager->startBtn, go);
  EXPECT_EQ(manager->exitBtn, nullptr);
  EXPECT_EQ(go->label, "Go");
  EXPECT_EQ(go->rect, (Engine::Rect{5, 6, 7, 8}));
  const Engine::Vector3 p = scene->Find("Go")->GetTransform().TransformPoint({1, 0, 0});
  // The point (1, 0, 0) is scaled to (2, 0, 0) and turned to (0, 0, -2), so only the position's 1
  // is left in x. The parent has no transform of its own and adds nothing.
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.z, 1, 1e-5f);  // +x turned 90 degrees about y is -z, scaled by 2, from z = 3
}

TEST_F(GameFixture, BrokenScenesAreFormatErrorsNamingTheFault) {
  // The message is only a part of the full text, enough to show that the right fault was found.
  struct Case {
    const char* text;
    const char* message;
  };
  // The cases run from the outer shape of the document inward to objects, parents, components and
  // references. Several differ by one step: a startBtn naming B finds no object, while one naming
  // A finds the object but no button on it. Likewise, the last two separate a missing method on a
  // component that exists from a component that the object does not have.
  const Case cases[] = {
      {R"([])", "Expected a scene object"},
      {R"({"objects": {}})", "Expected an array of objects"},
      {R"({"objects": [{"position": {"x": 1}}]})", "Object 0 has no name."},
      {R"({"objects": [{"name": "A", "position": 3}]})", "Object 0: Field 'position'"},
      {R"({"objects": [{"name": "A"}, {"name": "A"}]})", "Object name 'A' is used twice."},
      {R"({"objects": [{"name": "A", "parent": "B"}]})", "no parent object named 'B'"},
      {R"({"objects": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})", "cannot be parented"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "unknown component type 'Nope'"},
      {R"({"objects": [{"name": "A", "components": [{"speed": 1}]}]})", "needs a \"type\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Quorvel.Fenmark.FCameraBuoyancyController", "speed": "fast"}]}]})",
       "Object 'A', Quorvel.Fenmark.FCameraBuoyancyController: Field 'speed': Expected a number"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Quorvel.Fenmark.GameManager", "startBtn": "B"}]}]})",
       "No object named 'B'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Quorvel.Fenmark.GameManager", "startBtn": "A"}]}]})",
       "Object 'A' has no component of the field's type."},
      {R"({"objects": [{"name": "A", "components": [{"type": "Engine.UI.Button", "onClick": [{"target": "A", "component": "Engine.UI.Button", "method": "Explode"}]}]}]})",
       "has no method 'Explode'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Engine.UI.Button", "onClick": [{"target": "A", "component": "Quorvel.Fenmark.GameManager", "method": "OnExitGame"}]}]}]})",
       "Object 'A' has no 'Quorvel.Fenmark.GameManager'"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.text);
      // Without this, a text that loads without complaint would pass the test unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Engine::FormatException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(GameFixture, MissingOrBrokenSceneFilesKeepTheActiveScene) {
  SceneManager::LoadScene("menu");
  SceneManager::ApplyPendingLoad();
  // The pointer is kept to show later that the very same scene survives, not a fresh copy of it.
  Engine::Scene* menu = SceneManager::GetActiveScene();

  // The name is well formed, so it is accepted here; the missing file shows only when the load is
  // applied.
  SceneManager::LoadScene("no-such-scene");
  EXPECT_THROW(
      {
        try {
          SceneManager::ApplyPendingLoad();
        } catch (const Engine::Exception& e) {
          EXPECT_NE(std::string(e.what()).find("Scene 'no-such-scene' could not be loaded: cannot read"),
                    std::string::npos);
          // Rethrown so that the surrounding EXPECT_THROW still sees the exception after its
          // message has been checked.
          throw;
        }
      },
      Engine::Exception);
  EXPECT_EQ(SceneManager::GetActiveScene(), menu);

  SceneManager::SetSceneFolder(std::string(KILN_SOURCE_DIR) + "/tests/game/fixtures");
  SceneManager::LoadScene("truncated");
  // The capture has to exist before the update that logs the error.
  Engine::LogCapture log;
  SceneManager::Update();  // a failed load at the frame's safe point is reported, not thrown
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0].rfind("Scene 'truncated' could not be loaded: ", 0), 0u) << log.Errors()[0];
  EXPECT_EQ(SceneManager::GetActiveScene(), menu);
  SceneManager::Update();
  EXPECT_EQ(log.Errors().size(), 1u);  // the failed request is not retried
}

TEST_F(GameFixture, SceneNamesThatAreNotPlainNamesAreRefused) {
  // Separators, dots and empty names are refused at the request itself, so a name cannot lead out
  // of the scene folder or bring its own extension.
  for (const char* name : {"", "../menu", "/etc/passwd", "scenes/menu", "menu.json"})
    EXPECT_THROW(SceneManager::LoadScene(name), Engine::ArgumentException) << name;
  // Letters, digits, spaces, underscores and hyphens are allowed. No such file is needed, because
  // nothing is read yet.
  EXPECT_NO_THROW(SceneManager::LoadScene("Level 2_b-final"));
}

}  // namespace
