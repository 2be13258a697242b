#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Quorvel::Kiln {

/// Direction of a slot; stored and compared as its number.
enum class KSlotType : std::int32_t { Input = 0, Output = 1 };

/// What a slot carries: a four-channel colour texture or a single-channel one.
enum class KSlotDataType : std::int32_t { RGBA = 0, Gray = 1 };

/// One connector of a node. Slots live only in memory: each node kind creates its own in its
/// constructor, so they are never stored.
class KSlot {
 public:
  KSlot(std::optional<std::string> name, KSlotType slotType, KSlotDataType dataType, std::int32_t id)
      : id(id), slotType(slotType), dataType(dataType), name(std::move(name)) {}

  std::int32_t Id() const { return id; }
  KSlotType SlotType() const { return slotType; }
  KSlotDataType DataType() const { return dataType; }
  void SetDataType(KSlotDataType value) { dataType = value; }
  /// The label, or the empty text when the slot has none.
  const std::string& Name() const;

 private:
  std::int32_t id;
  KSlotType slotType;
  KSlotDataType dataType;
  std::optional<std::string> name;
};

inline const std::string& KSlot::Name() const {
  static const std::string kEmpty;
  return name ? *name : kEmpty;
}

}  // namespace Quorvel::Kiln
