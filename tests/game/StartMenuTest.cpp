/*
 * Runs the "menu" scene through SceneManager and checks what its buttons do: start the main scene
 * or ask to quit. The fixture records the name of each loaded scene, then loads the menu and runs
 * one frame so that the GameManager has subscribed before a test sends input. Input only requests
 * a load, and the next SceneManager::Update carries it out, so tests look at the active scene on
 * both sides of that call. A last test runs GameManager in a bare scene without its button.
 */
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Log.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/EventSystem.h"
#include "game/GameManager.h"

using Engine::SceneManager;
using Engine::UI::Button;

namespace {

class StartMenu : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Subscribed before the load, so "menu" is the first entry of every expected list.
    SceneManager::SceneLoaded().AddListener([this](Engine::Scene& s) { loads.push_back(s.Name()); });
    SceneManager::LoadScene("menu");
    SceneManager::ApplyPendingLoad();
    SceneManager::Update();  // the menu's first frame: GameManager subscribes
  }

  // Searches whichever scene is active at the time of the call, so the result belongs to the menu
  // only until the load is applied.
  Button& ButtonNamed(const char* name) {
    Engine::GameObject* object = SceneManager::GetActiveScene()->Find(name);
    EXPECT_NE(object, nullptr) << name;
    return *object->GetComponent<Button>();
  }

  std::vector<std::string> loads;
};

TEST_F(StartMenu, StartClickLoadsMainOnceAtTheNextSafePoint) {
  const Engine::Vector2Int screen{1280, 720};
  const Engine::Rect r = ButtonNamed("StartButton").ScreenRect(screen);
  const Engine::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  Engine::UI::PointerDown(*SceneManager::GetActiveScene(), centre, screen);
  Engine::UI::PointerUp(*SceneManager::GetActiveScene(), centre, screen);

  EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "menu");  // not in the middle of the frame
  SceneManager::Update();
  EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "main");
  EXPECT_EQ(SceneManager::GetActiveScene()->Find("StartButton"), nullptr);
  // A further frame shows that the request was used up: a repeated load would add a second "main"
  // to the list.
  SceneManager::Update();
  EXPECT_EQ(loads, (std::vector<std::string>{"menu", "main"}));
  EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(StartMenu, EnterClicksTheSelectedButtonStartByDefault) {
  Engine::UI::Submit(*SceneManager::GetActiveScene());
  SceneManager::Update();
  EXPECT_EQ(loads, (std::vector<std::string>{"menu", "main"}));
}

TEST_F(StartMenu, ExitAsksToQuitAndLoadsNothing) {
  // With nothing selected, the first step lands on Start and the second moves on to Exit.
  Engine::UI::Navigate(*SceneManager::GetActiveScene(), 1);
  Engine::UI::Navigate(*SceneManager::GetActiveScene(), 1);
  EXPECT_TRUE(ButtonNamed("ExitButton").IsSelected());
  Engine::UI::Submit(*SceneManager::GetActiveScene());
  EXPECT_TRUE(Engine::Application::IsQuitRequested());
  SceneManager::Update();
  EXPECT_EQ(loads, (std::vector<std::string>{"menu"}));
}

TEST_F(StartMenu, StartSubscribesOnlyTheStartButton) {
  EXPECT_EQ(ButtonNamed("StartButton").onClick.ListenerCount(), 1u);
  EXPECT_EQ(ButtonNamed("ExitButton").onClick.ListenerCount(), 1u);  // the scene's own binding
}

TEST_F(GameFixture, GameManagerWithoutStartButtonReportsAndKeepsRunning) {
  Engine::Scene scene("test");
  scene.CreateGameObject("GameManager").AddComponent<Quorvel::Fenmark::GameManager>();
  Engine::LogCapture log;
  scene.Update();
  // The second update would add another error if the missing button were reported every frame;
  // exactly one is expected.
  scene.Update();
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("startBtn"), std::string::npos);
}

}  // namespace
