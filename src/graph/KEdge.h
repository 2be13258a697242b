#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Guid.h"
#include "graph/IKGraphSerializeCallbackReceiver.h"
#include "graph/IKStoredObject.h"
#include "graph/KSlotReference.h"

namespace Quorvel::Kiln {

/// A connection from an output slot to an input slot, with a GUID of its own. The graph holds
/// every edge through this interface.
class IKEdge : public IKGraphSerializeCallbackReceiver, public IKStoredObject {
 public:
  virtual Engine::Guid GUID() const = 0;
  virtual KSlotReference OutputSlot() const = 0;
  virtual KSlotReference InputSlot() const = 0;
  /// Two edges are equal when they join the same output slot to the same input slot, whatever
  /// their GUIDs.
  virtual bool Equals(const IKEdge& other) const = 0;
  /// Consistent with `Equals`: an edge and its reverse hash alike.
  virtual std::int32_t GetHashCode() const = 0;
};

/// The one edge kind.
class KEdge : public IKEdge {
  KILN_STORED_OBJECT(KEdge, "KEdge")

 public:
  /// Empty GUIDs, absent texts and slot ids 0; the stored-form reader fills it in.
  KEdge() = default;
  /// A new random GUID; the slot references are kept as given, unchecked.
  KEdge(const KSlotReference& outputSlot, const KSlotReference& inputSlot);

  Engine::Guid GUID() const override { return guid; }
  KSlotReference OutputSlot() const override { return outputSlot; }
  KSlotReference InputSlot() const override { return inputSlot; }
  void OnBeforeSerialize() override;
  /// Reads the edge GUID, then both slot GUIDs; a bad text stops it there.
  void OnAfterDeserialize() override;
  bool Equals(const IKEdge& other) const override;
  std::int32_t GetHashCode() const override;

  template <class V>
  void VisitStored(V& v) {
    v("guidSerialized", guidSerialized);
    v("outputSlot", outputSlot);
    v("inputSlot", inputSlot);
  }

 protected:
  Engine::Guid guid;
  std::optional<std::string> guidSerialized;
  KSlotReference outputSlot;
  KSlotReference inputSlot;
};

}  // namespace Quorvel::Kiln
