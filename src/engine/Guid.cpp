/*
 * Creates random 128-bit identifiers and converts them to and from text. The Parse overloads lead
 * to TryParse, which trims the text, chooses a form by its length and hands the digits to
 * ReadDigits. Reading and ToString share one byte-order table, so text survives a round trip apart
 * from letter case, blanks, brackets and missing hyphens.
 */
#include "engine/Guid.h"

#include <random>

#include "engine/Exceptions.h"

namespace Engine {

namespace {

// Text digit order of the 16 bytes: the first three fields are little-endian in memory.
constexpr std::array<int, 16> kTextOrder = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 32 hex digits, allowing hyphens only at the standard positions when `hyphenated`.
std::optional<Guid> ReadDigits(std::string_view text, bool hyphenated) {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // Here i counts bytes, not characters: the hyphens stand before bytes 4, 6, 8 and 10, at text
    // positions 8, 13, 18 and 23.
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (pos >= text.size() || text[pos] != '-') return std::nullopt;
      ++pos;
    }
    if (pos + 2 > text.size()) return std::nullopt;
    const int hi = HexValue(text[pos]), lo = HexValue(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Text starting "00112233" stores 0x33, 0x22, 0x11, 0x00 in bytes 0 to 3.
    bytes[kTextOrder[i]] = static_cast<std::uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  if (pos != text.size()) return std::nullopt;
  return Guid(bytes);
}

}  // namespace

Guid Guid::NewGuid() {
  // One generator per thread, so concurrent calls need no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::array<std::uint8_t, 16> bytes{};
  for (int half = 0; half < 2; ++half) {
    std::uint64_t bits = generator();
    for (int i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  // Byte 7 is printed first in the third group, so that group starts with 4.
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4
  // The fourth group then starts with 8, 9, a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Guid(bytes);
}

std::optional<Guid> Guid::TryParse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  switch (text.size()) {
    case 32:
      return ReadDigits(text, false);
    case 36:
      return ReadDigits(text, true);
    case 38:
      // The brackets must match: an opening brace closed by a parenthesis gives none.
      if ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')'))
        return ReadDigits(text.substr(1, 36), true);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

Guid Guid::Parse(std::string_view text) {
  if (auto guid = TryParse(text)) return *guid;
  throw FormatException(
      "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
}

Guid Guid::Parse(const char* text) {
  // Tested before the string_view is built, since building one from a null pointer is undefined.
  if (text == nullptr) throw ArgumentNullException("input", "Value cannot be null.");
  return Parse(std::string_view(text));
}

Guid Guid::Parse(const std::optional<std::string>& text) {
  if (!text) throw ArgumentNullException("input", "Value cannot be null.");
  return Parse(std::string_view(*text));
}

std::string Guid::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    const std::uint8_t b = bytes_[kTextOrder[i]];
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

}  // namespace Engine
