#pragma once

#include <span>
#include <string_view>

#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

/// One node kind of the library.
struct KNodeLibraryEntry {
  KNodeKind kind;
  /// Folder of the kind's family under nodes/, e.g. "tone".
  std::string_view family;
  /// Name of the kind's hidden shader; empty for a kind that only copies textures.
  std::string_view shader;
};

/// The one list of node kinds: the type registry, the command line's list of kinds and the
/// tests that every kind loads and renders all read it.
class KNodeLibrary {
 public:
  /// Every node kind, family by family.
  static std::span<const KNodeLibraryEntry> Entries();
  /// The entry of the kind stored under `fullName`, or null.
  static const KNodeLibraryEntry* Find(std::string_view fullName);
  /// Adds every node kind to the type registry, so stored graphs can name them. Hosts call it
  /// once before loading graphs; further calls change nothing.
  static void RegisterNodeKinds();
};

}  // namespace Quorvel::Kiln
