#pragma once

#include <span>
#include <string>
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
  /// The kind `name` names (see `Names`), or null.
  static const KNodeKind* FindByName(std::string_view name);
  /// True when `name` is the class ("KInvertNode", also "InvertNode" or "Invert") or the title of
  /// a kind, in any letter case, spaces left out: "Solid Color", "solidcolor" and "SolidColor" are
  /// one name. The command line and the editor take kinds by this one rule.
  static bool Names(std::string_view className, std::string_view title, std::string_view name);
  /// `name` as `Names` compares it: lower case, without spaces.
  static std::string FoldedName(std::string_view name);
  /// Adds every node kind to the type registry. The registry does so on its own when a graph is
  /// first loaded; calling this earlier changes nothing but the moment.
  static void RegisterNodeKinds();
};

}  // namespace Quorvel::Kiln
