/*
 * Wires the start menu: the start button's click requests the main scene, and the exit handler
 * quits.
 */
#include "game/GameManager.h"

#include "engine/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"

namespace Quorvel::Fenmark {

void GameManager::Start() {
  if (!startBtn) {
    Engine::Debug::LogError("GameManager: startBtn is not assigned; the start button does nothing.");
    return;
  }
  // The listener captures this, so the manager must still exist whenever the button is clicked.
  startBtn->onClick.AddListener([this] { OnStartBtn(); });
}

void GameManager::OnStartBtn() { Engine::SceneManager::LoadScene("main"); }

void GameManager::OnExitGame() { Engine::Application::Quit(); }

}  // namespace Quorvel::Fenmark
