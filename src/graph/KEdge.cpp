/*
 * Links one output slot to one input slot and converts its three GUIDs to and from text,
 * delegating the slot ends to the references themselves.
 */
#include "graph/KEdge.h"

namespace Quorvel::Kiln {

KEdge::KEdge(const KSlotReference& outputSlot, const KSlotReference& inputSlot)
    : guid(Engine::Guid::NewGuid()), outputSlot(outputSlot), inputSlot(inputSlot) {}

void KEdge::OnBeforeSerialize() {
  guidSerialized = guid.ToString();
  outputSlot.OnBeforeSerialize();
  inputSlot.OnBeforeSerialize();
}

void KEdge::OnAfterDeserialize() {
  guid = Engine::Guid::Parse(guidSerialized);
  outputSlot.OnAfterDeserialize();
  inputSlot.OnAfterDeserialize();
}

bool KEdge::Equals(const IKEdge& other) const {
  return OutputSlot() == other.OutputSlot() && InputSlot() == other.InputSlot();
}

// XOR ignores order; ends with equal hashes give 0.
std::int32_t KEdge::GetHashCode() const { return outputSlot.GetHashCode() ^ inputSlot.GetHashCode(); }

}  // namespace Quorvel::Kiln
