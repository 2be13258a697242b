/*
 * Gives tests that touch the engine's static state a known starting point, with the game's
 * component types registered for scene loading.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "game/Components.h"

/// Resets the engine's global scene, time and quit state around each test.
class GameFixture : public ::testing::Test {
 protected:
  // An override has to call this one first, or scene files would find no game components.
  void SetUp() override {
    Reset();
    Quorvel::Fenmark::RegisterComponents(Engine::SceneManager::Registry());
  }
  void TearDown() override { Reset(); }

  static void Reset() {
    Engine::SceneManager::UnloadAll();
    Engine::SceneManager::SceneLoaded().RemoveAllListeners();
    Engine::SceneManager::SetSceneFolder(std::string(KILN_SOURCE_DIR) + "/resources/scenes");
    Engine::Application::ClearQuitRequest();
    Engine::Time::Reset();
  }
};
