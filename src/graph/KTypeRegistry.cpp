/*
 * Maps full type names to factories in one process-wide table guarded by a mutex. The table starts
 * with the core types, and lookups and listings pull in the built-in node kinds on demand.
 * Registration does not pull them in, so a host kind may arrive before or after the built-in of
 * the same name. Either way one factory ends up under the name, and the list of node kinds agrees
 * with it.
 */
#include "graph/KTypeRegistry.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/Exceptions.h"
#include "graph/KEdge.h"
#include "graph/KGraphData.h"

namespace Quorvel::Kiln {

namespace {

template <class T>
std::shared_ptr<IKStoredObject> Make(KGraph*) {
  return std::make_shared<T>();
}

std::shared_ptr<IKStoredObject> MakeGraphData(KGraph* owner) { return std::make_shared<KGraphData>(owner); }

// The graph core's own stored types; node kinds come from the node library's table.
constexpr KStoredType kCoreTypes[] = {
    {KGraphData::kTypeFullName, &MakeGraphData},
    {KEdge::kTypeFullName, &Make<KEdge>},
};

struct Registry {
  std::mutex mutex;
  // Keys are views into the registered kinds' own text, which must outlive the registry.
  std::unordered_map<std::string_view, KStoredType> byName;
  std::vector<KNodeKind> nodeKinds;
  bool hasBuiltInKinds = false;
  // Built-in kinds a host may still replace with its own.
  std::unordered_map<std::string_view, KStoredFactory> replaceable;

  Registry() {
    for (const KStoredType& type : kCoreTypes) byName.emplace(type.fullName, type);
  }

  /// Called with the mutex held.
  void AddBuiltInKinds() {
    if (hasBuiltInKinds) return;
    hasBuiltInKinds = true;
    // A name a host took earlier makes the emplace fail, so the built-in is skipped and never
    // becomes replaceable.
    for (const KNodeKind& kind : BuiltInNodeKinds())
      if (byName.emplace(kind.fullName, KStoredType{kind.fullName, kind.factory}).second) {
        nodeKinds.push_back(kind);
        replaceable.emplace(kind.fullName, kind.factory);
      }
  }
};

Registry& Instance() {
  static Registry registry;
  return registry;
}

}  // namespace

std::optional<KStoredType> KTypeRegistry::Find(std::string_view fullName) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.byName.find(fullName);
  if (it == registry.byName.end() && !registry.hasBuiltInKinds) {
    registry.AddBuiltInKinds();
    // Searches again because the insertions may have rehashed the map and invalidated the
    // iterator.
    it = registry.byName.find(fullName);
  }
  if (it == registry.byName.end()) return std::nullopt;
  return it->second;
}

void KTypeRegistry::RegisterNodeKinds(std::span<const KNodeKind> kinds) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  for (const KNodeKind& kind : kinds) {
    auto it = registry.byName.find(kind.fullName);
    if (it != registry.byName.end() && it->second.factory == kind.factory) continue;
    if (it != registry.byName.end()) {
      // Erasing uses up the single replacement: a second, different factory under this name
      // throws, as does one under a core type's name. Kinds earlier in the span stay registered.
      if (!registry.replaceable.erase(kind.fullName))
        throw Engine::InvalidOperationException("The type name " + std::string(kind.fullName) +
                                                " is already registered to another type.");
      it->second.factory = kind.factory;
      // Swaps in place, so the host's kind keeps the built-in's position in the listing.
      std::ranges::replace_if(
          registry.nodeKinds, [&](const KNodeKind& k) { return k.fullName == kind.fullName; }, kind);
      continue;
    }
    registry.byName.emplace(kind.fullName, KStoredType{kind.fullName, kind.factory});
    registry.nodeKinds.push_back(kind);
  }
}

std::vector<KNodeKind> KTypeRegistry::NodeKinds() {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  registry.AddBuiltInKinds();
  return registry.nodeKinds;
}

}  // namespace Quorvel::Kiln
