#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Event.h"
#include "engine/scene/Scene.h"

namespace Engine {

/// Holds the active scene and replaces it by name. Scene "<name>" is read from
/// "<scene folder>/<name>.json". A load never happens in the middle of a frame: `LoadScene` asks
/// for it and the next safe point (`ApplyPendingLoad`, which `Update` calls first) carries it out.
class SceneManager {
 public:
  /// The folder of scene files; by default the built-in resources' "scenes" folder.
  static void SetSceneFolder(std::filesystem::path folder);
  /// The component types scene files may use; the host adds its own.
  static ComponentRegistry& Registry();

  /// Asks for the scene `sceneName` to replace the active one at the next safe point. When asked
  /// several times before that, the last one wins. A name with anything but letters, digits,
  /// spaces, '_' and '-' is refused with `ArgumentException`.
  static void LoadScene(std::string_view sceneName);
  /// Carries out the load asked for, if any: reads the new scene completely, then replaces the
  /// active one and notifies `SceneLoaded`. Throws when the scene cannot be read; the active scene
  /// is then kept and the request dropped.
  static void ApplyPendingLoad();
  /// One frame of the active scene: the safe point (a failed load is logged and the active scene
  /// kept), then `Scene::Update(editMode)`.
  static void Update(bool editMode = false);

  /// The active scene, or null before the first load.
  static Scene* GetActiveScene();
  /// Notified with each newly active scene.
  static Event<Scene&>& SceneLoaded();
  /// Destroys the active scene and drops any pending load. Not to be called during a frame.
  static void UnloadAll();
};

}  // namespace Engine
