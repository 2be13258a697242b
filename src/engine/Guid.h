#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// 128-bit identifier. The binary form follows the common 16-byte layout: a 32-bit, two 16-bit
/// little-endian fields, then eight bytes, so `ToString()` shows the first field's digits first.
class Guid {
 public:
  /// The empty GUID: sixteen zero bytes.
  constexpr Guid() = default;
  explicit Guid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  static Guid NewGuid();
  static Guid Empty() { return Guid(); }

  /// Reads "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in any letter case, the 32-digit form, and the
  /// hyphenated form in braces or parentheses. Throws `FormatException` for anything else.
  static Guid Parse(std::string_view text);
  static Guid Parse(const char* text);
  /// As above; absent text throws `ArgumentNullException`.
  static Guid Parse(const std::optional<std::string>& text);
  static std::optional<Guid> TryParse(std::string_view text);

  /// 36 lower-case characters, hyphenated, no braces.
  std::string ToString() const;
  /// Exclusive-or of the four little-endian 32-bit words of the binary form.
  std::int32_t GetHashCode() const;

  const std::array<std::uint8_t, 16>& ToByteArray() const { return bytes_; }
  bool IsEmpty() const { return *this == Guid(); }

  friend bool operator==(const Guid&, const Guid&) = default;
  friend auto operator<=>(const Guid&, const Guid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace Engine

template <>
struct std::hash<Engine::Guid> {
  std::size_t operator()(const Engine::Guid& guid) const noexcept {
    return static_cast<std::uint32_t>(guid.GetHashCode());
  }
};
