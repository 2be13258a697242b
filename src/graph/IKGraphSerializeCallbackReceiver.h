#pragma once

namespace Quorvel::Kiln {

/// Objects whose stored form differs from their working form: GUIDs are kept as text in the
/// stored fields and lookup maps are rebuilt after loading.
class IKGraphSerializeCallbackReceiver {
 public:
  virtual ~IKGraphSerializeCallbackReceiver() = default;
  /// Fills the stored fields from the working state, just before they are written.
  virtual void OnBeforeSerialize() = 0;
  /// Rebuilds the working state from the stored fields, just after they were read.
  virtual void OnAfterDeserialize() = 0;
};

}  // namespace Quorvel::Kiln
