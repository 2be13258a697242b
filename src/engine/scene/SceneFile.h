#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/JsonFields.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace Engine {

// A scene file is a JSON object {"objects": [...]}. Each object has a unique "name" and may have
// "parent" (another object's name), "position", "eulerAngles" (degrees) and "scale", all local
// to the parent, and "components": a list of {"type": full type name, ...stored fields}.
// References between objects are by name and may point forward in the list.

/// Builds the scene `name` from its description. Throws `FormatException` naming the object,
/// component and field at fault; nothing is kept of a scene that fails.
std::unique_ptr<Scene> ReadScene(std::string name, const Json::Value& description,
                                 const ComponentRegistry& registry);

/// Reads and builds the scene file `file`. A missing or unreadable file is an `Exception`, bad
/// content a `FormatException`; both messages start with "Scene '<name>' could not be loaded: ".
std::unique_ptr<Scene> LoadSceneFile(const std::filesystem::path& file, std::string name,
                                     const ComponentRegistry& registry);

}  // namespace Engine
