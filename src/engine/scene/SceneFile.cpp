/*
 * Builds a scene from JSON in three passes: create all objects with their local transforms, link
 * parents and attach components, then read the component fields. Each pass relies on the one
 * before, which is what lets names refer to later entries. The scene is held by a local unique_ptr
 * until the end, so an exception destroys whatever was built. LoadSceneFile supplies the parsed
 * text and puts the scene's name in front of format errors.
 */
#include "engine/scene/SceneFile.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "engine/Math.h"

namespace Engine {

namespace {

// The stored members of one object entry. The defaults place it at its parent's origin, unrotated
// and at unit scale; an empty parent makes it a root.
struct ObjectDescription {
  std::string name;
  std::optional<std::string> parent;
  Vector3 position{0};
  Vector3 eulerAngles{0};
  Vector3 scale{1};

  template <class V>
  void VisitStored(V& v) {
    v("name", name);
    v("parent", parent);
    v("position", position);
    v("eulerAngles", eulerAngles);
    v("scale", scale);
  }
};

const Json::Value& Member(const Json::Value& object, const char* name, const char* what) {
  // Static because the function returns a reference, which must outlive the call; callers can then
  // loop over an absent member as an empty list.
  static const Json::Value kEmptyArray = Json::Value::array();
  auto it = object.find(name);
  if (it == object.end()) return kEmptyArray;
  if (!it->is_array()) Json::ShapeError(what, *it);
  return *it;
}

// A component whose fields are still to be read. The pointers lead into the scene, the registry
// and the JSON description, so all three must stay in place until the last pass ends. The text in
// where prefixes error messages.
struct Pending {
  Component* component;
  const ComponentRegistry::Entry* entry;
  const Json::Value* fields;
  std::string where;
};

}  // namespace

std::unique_ptr<Scene> ReadScene(std::string name, const Json::Value& description,
                                 const ComponentRegistry& registry) {
  if (!description.is_object()) Json::ShapeError("a scene object", description);
  auto scene = std::make_unique<Scene>(std::move(name));
  const Json::Value& objects = Member(description, "objects", "an array of objects");

  std::vector<ObjectDescription> read(objects.size());
  std::unordered_set<std::string> names;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i].is_object()) Json::ShapeError("an object", objects[i]);
    try {
      Json::FromJson(objects[i], read[i]);
    } catch (const FormatException& e) {
      throw FormatException("Object " + std::to_string(i) + ": " + e.what());
    }
    if (read[i].name.empty()) throw FormatException("Object " + std::to_string(i) + " has no name.");
    // Names must be unique because references go through Scene::Find, which returns the first
    // match and would hide a second object.
    if (!names.insert(read[i].name).second)
      throw FormatException("Object name '" + read[i].name + "' is used twice.");
    Transform& t = scene->CreateGameObject(read[i].name).GetTransform();
    t.SetLocalPosition(read[i].position);
    t.SetLocalRotation(EulerRotation(read[i].eulerAngles));
    t.SetLocalScale(read[i].scale);
  }

  std::vector<Pending> pending;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The first pass created exactly one object per entry, in order, so index i means the same
    // object in both lists.
    GameObject& object = *scene->Objects()[i];
    const std::string where = "Object '" + object.Name() + "'";
    if (read[i].parent) {
      GameObject* parent = scene->Find(*read[i].parent);
      if (!parent) throw FormatException(where + ": no parent object named '" + *read[i].parent + "'.");
      try {
        // Passing false keeps the values from the file as local ones. A cycle is caught here: if A
        // names B and B names A, A is linked first and linking B then throws.
        object.GetTransform().SetParent(&parent->GetTransform(), false);
      } catch (const ArgumentException& e) {
        throw FormatException(where + ": " + e.what());
      }
    }
    for (const Json::Value& c : Member(objects[i], "components", "an array of components")) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        throw FormatException(where + ": every component needs a \"type\".");
      const std::string type = c["type"].get<std::string>();
      const ComponentRegistry::Entry* entry = registry.Find(type);
      if (!entry) throw FormatException(where + ": unknown component type '" + type + "'.");
      // The address of c stays valid because Member returns a reference into the description, not
      // a copy.
      pending.push_back({&object.AddComponent(entry->create()), entry, &c, where + ", " + type});
    }
  }

  // Fields last, so that references may name any object of the scene.
  for (const Pending& p : pending) {
    // The reader looks up only the names that the component's VisitStored passes to it, so the
    // "type" member needs no special handling.
    SceneFieldReader reader(*p.fields, *scene, registry);
    try {
      p.entry->readFields(*p.component, reader);
    } catch (const FormatException& e) {
      throw FormatException(p.where + ": " + e.what());
    }
  }
  return scene;
}

std::unique_ptr<Scene> LoadSceneFile(const std::filesystem::path& file, std::string name,
                                     const ComponentRegistry& registry) {
  // Built first, because name is moved away before the catch block needs it.
  const std::string prefix = "Scene '" + name + "' could not be loaded: ";
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Exception(prefix + "cannot read '" + file.string() + "'.");
  std::stringstream text;
  text << in.rdbuf();
  try {
    // The parsed JSON is a temporary that lives until ReadScene returns, long enough for the field
    // pointers kept there.
    return ReadScene(std::move(name), Json::Parse(text.str()), registry);
  } catch (const FormatException& e) {
    throw FormatException(prefix + e.what());
  }
}

}  // namespace Engine
