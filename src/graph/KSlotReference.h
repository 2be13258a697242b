#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Guid.h"

namespace Quorvel::Kiln {

/// Names one slot anywhere in a graph by (node GUID, slot id): the key of the link tables and of
/// the render-texture pool. A value type; it has the two store and load hooks of
/// `IKGraphSerializeCallbackReceiver`, called directly by the edge that holds it.
struct KSlotReference {
  Engine::Guid nodeGuid;
  /// Text form of `nodeGuid`, written only by `OnBeforeSerialize`.
  std::optional<std::string> nodeGuidSerialized;
  std::int32_t slotId = 0;

  /// A reference with that GUID and slot id and no text form yet.
  static KSlotReference Create(const Engine::Guid& nodeGuid, std::int32_t slotId) {
    return KSlotReference{nodeGuid, std::nullopt, slotId};
  }

  const Engine::Guid& NodeGuid() const { return nodeGuid; }
  std::int32_t SlotId() const { return slotId; }

  /// Same node GUID and slot id; the text form takes no part.
  bool Equals(const KSlotReference& other) const {
    return slotId == other.slotId && nodeGuid == other.nodeGuid;
  }
  friend bool operator==(const KSlotReference& a, const KSlotReference& b) { return a.Equals(b); }

  /// The GUID's hash exclusive-or (slot id * 397), in 32-bit wrap-around arithmetic.
  std::int32_t GetHashCode() const {
    const auto product = static_cast<std::uint32_t>(slotId) * 397u;
    return nodeGuid.GetHashCode() ^ static_cast<std::int32_t>(product);
  }

  /// The GUID text, a line feed, then the slot id: the name of the slot's pooled texture.
  std::string ToString() const { return nodeGuid.ToString() + "\n" + std::to_string(slotId); }

  void OnBeforeSerialize() { nodeGuidSerialized = nodeGuid.ToString(); }
  /// Throws `ArgumentNullException` for an absent text and `FormatException` for a malformed one.
  void OnAfterDeserialize() { nodeGuid = Engine::Guid::Parse(nodeGuidSerialized); }

  template <class V>
  void VisitStored(V& v) {
    v("nodeGuidSerialized", nodeGuidSerialized);
    v("slotId", slotId);
  }
};

}  // namespace Quorvel::Kiln

template <>
struct std::hash<Quorvel::Kiln::KSlotReference> {
  std::size_t operator()(const Quorvel::Kiln::KSlotReference& ref) const noexcept {
    return static_cast<std::uint32_t>(ref.GetHashCode());
  }
};
