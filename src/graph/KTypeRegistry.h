#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graph/IKStoredObject.h"
#include "graph/KNodeDescriptor.h"
#include "graph/KNodeMetadataAttribute.h"

namespace Quorvel::Kiln {

class KGraph;

/// Makes a stored object for the reader. `owner` is the constructor argument: the owning graph
/// for graph data; nodes and edges take none and ignore it.
using KStoredFactory = std::shared_ptr<IKStoredObject> (*)(KGraph* owner);

/// A storable type as the reader finds it by name.
struct KStoredType {
  std::string_view fullName;
  KStoredFactory factory = nullptr;
};

/// One node kind as the node library lists it.
struct KNodeKind {
  /// Refers to static text (the kind's `kTypeFullName`).
  std::string_view fullName;
  KStoredFactory factory = nullptr;
  const KNodeMetadataAttribute& (*metadata)() = nullptr;
  const KNodeDescriptor* descriptor = nullptr;

  /// The entry of a node kind declared with `KILN_NODE_KIND`.
  template <class T>
  static constexpr KNodeKind Of() {
    return {T::kTypeFullName, &Make<T>, &T::Metadata, &T::kDescriptor};
  }

 private:
  template <class T>
  static std::shared_ptr<IKStoredObject> Make(KGraph*) {
    return std::make_shared<T>();
  }
};

/// The node kinds of the library, defined by the node library. The registry takes them in on its
/// own, so a host that only loads graphs needs no registration call.
std::span<const KNodeKind> BuiltInNodeKinds();

/// Full type name to factory. The graph core's own stored types are always present. The built-in
/// node kinds join the first time a name is looked up that is not there yet, or the kinds are
/// listed. A host may register a kind of its own under a built-in kind's name, before or after they
/// join, and its kind takes the name (test stand-ins rely on it); any other name is taken once.
class KTypeRegistry {
 public:
  /// The type with exactly that name (letter case counts), or none.
  static std::optional<KStoredType> Find(std::string_view fullName);

  /// Adds node kinds after those already present. Registering a kind again with the same factory
  /// does nothing; a different kind under a name already taken throws `InvalidOperationException`,
  /// but for the first host kind under a built-in kind's name, which takes its place.
  static void RegisterNodeKinds(std::span<const KNodeKind> kinds);

  /// Every registered node kind in registration order, the built-in ones included.
  static std::vector<KNodeKind> NodeKinds();
};

}  // namespace Quorvel::Kiln
