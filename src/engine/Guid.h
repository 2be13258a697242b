#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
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
  /// Inline because GUIDs key the hot hash maps of graph evaluation.
  std::int32_t GetHashCode() const {
    std::uint32_t words[4];
    std::memcpy(words, bytes_.data(), sizeof words);
    if constexpr (std::endian::native == std::endian::big)
      for (auto& word : words) word = __builtin_bswap32(word);
    return static_cast<std::int32_t>(words[0] ^ words[1] ^ words[2] ^ words[3]);
  }

  const std::array<std::uint8_t, 16>& ToByteArray() const { return bytes_; }
  bool IsEmpty() const { return *this == Guid(); }

  friend bool operator==(const Guid& a, const Guid& b) {
    std::uint64_t x[2], y[2];
    std::memcpy(x, a.bytes_.data(), sizeof x);
    std::memcpy(y, b.bytes_.data(), sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }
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
