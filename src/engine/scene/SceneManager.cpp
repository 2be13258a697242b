/*
 * Keeps the active scene, the requested next one and the settings for loading in one static state
 * shared by all calls. LoadScene only records a name; Update carries the request out before it
 * runs the frame. A component can therefore ask for a new scene from its own Update without its
 * current scene being destroyed under it.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/InstallPaths.h"
#include "engine/Log.h"
#include "engine/scene/SceneFile.h"

namespace Engine {

namespace {

struct State {
  std::filesystem::path folder = InstallPaths::BuiltInResources() / "scenes";
  ComponentRegistry registry;
  std::unique_ptr<Scene> active;
  std::optional<std::string> pending;
  Event<Scene&> loaded;
};

State& GetState() {
  // Constructed on first use, so the state is ready even for calls made during static
  // initialisation elsewhere.
  static State state;
  return state;
}

// Dots and slashes are refused, so a name cannot lead to another folder: "Level-2" passes,
// "../Level" does not.
bool IsPlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ' ';
  });
}

}  // namespace

void SceneManager::SetSceneFolder(std::filesystem::path folder) { GetState().folder = std::move(folder); }
ComponentRegistry& SceneManager::Registry() { return GetState().registry; }
Scene* SceneManager::GetActiveScene() { return GetState().active.get(); }
Event<Scene&>& SceneManager::SceneLoaded() { return GetState().loaded; }

void SceneManager::LoadScene(std::string_view sceneName) {
  if (!IsPlainName(sceneName))
    throw ArgumentException("Scene name '" + std::string(sceneName) + "' is not a plain name.", "sceneName");
  GetState().pending = std::string(sceneName);
}

void SceneManager::ApplyPendingLoad() {
  State& state = GetState();
  if (!state.pending) return;
  const std::string name = std::move(*state.pending);
  // Cleared before loading, so a failing scene is not retried every frame and a SceneLoaded
  // listener can request another one.
  state.pending.reset();
  // Loaded into a local first; if this throws, the active scene has not been touched.
  std::unique_ptr<Scene> scene = LoadSceneFile(state.folder / (name + ".json"), name, state.registry);
  // Destroys the previous scene, so pointers into it are already invalid when the listeners run.
  state.active = std::move(scene);
  state.loaded.Invoke(*state.active);
}

void SceneManager::Update(bool editMode) {
  try {
    ApplyPendingLoad();
  } catch (const Exception& e) {
    // The frame goes on with whichever scene is active, the old one if reading failed.
    Debug::LogError(e.what());
  }
  if (Scene* scene = GetActiveScene()) scene->Update(editMode);
}

void SceneManager::UnloadAll() {
  State& state = GetState();
  state.pending.reset();
  // The scene folder, the registered types and the SceneLoaded listeners are kept.
  state.active.reset();
}

}  // namespace Engine
