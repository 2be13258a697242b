#pragma once

#include <span>
#include <string_view>

#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

/// The one list of node kinds: the type registry, the command line's list of kinds, the
/// documentation pages and the tests that every kind loads and renders all read it. A kind's facts
/// are in its own class (`KILN_NODE_KIND`); its row here is its type alone.
class KNodeLibrary {
 public:
  /// Every node kind, family by family.
  static std::span<const KNodeKind> Entries();
  /// The kind stored under `fullName`, or null.
  static const KNodeKind* Find(std::string_view fullName);
  /// The kind whose class ("KBlendNode") or title ("Blend") is `name`, or null.
  static const KNodeKind* FindByName(std::string_view name);
  /// Adds every node kind to the type registry. The registry does so on its own when a graph is
  /// first loaded; calling this earlier changes nothing but the moment.
  static void RegisterNodeKinds();
};

}  // namespace Quorvel::Kiln
