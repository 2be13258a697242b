/*
 * Pins down how a Guid moves between its text, its sixteen stored bytes and its hash. Text is
 * parsed into bytes, and the bytes are then compared, printed back or folded into the hash, so the
 * byte order checked first underlies the hash test too. Freshly created values are checked for
 * uniqueness and for their version digit.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/Exceptions.h"
#include "engine/Guid.h"

using Engine::Guid;

TEST(Guid, TextFormIsLowerCaseHyphenated) {
  const Guid g = Guid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(g.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(g.ToByteArray()[0], 0x5b);  // first field little-endian
  // The last eight bytes keep the order of the text, so the final pair 0E is stored last.
  EXPECT_EQ(g.ToByteArray()[15], 0x0e);
}

TEST(Guid, AcceptsEveryStandardForm) {
  const Guid expected = Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
  for (const char* text : {"0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                           "(0F8FAD5B-D9CB-469F-A165-70867728950E)"})
    EXPECT_EQ(Guid::Parse(text), expected) << text;
}

TEST(Guid, RejectsMalformedText) {
  // The fourth text still has 36 characters, so a length check alone would accept it; its first
  // hyphen is missing.
  for (const char* text : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950ex",
                           "0f8fad5bd9cb-469f-a165-70867728950e0", "{0f8fad5b-d9cb-469f-a165-70867728950e)",
                           "0g8fad5b-d9cb-469f-a165-70867728950e"})
    EXPECT_THROW(Guid::Parse(text), Engine::FormatException) << text;
  // An absent string is a different error from an empty one, which counts as malformed.
  EXPECT_THROW(Guid::Parse(std::optional<std::string>{}), Engine::ArgumentNullException);
}

TEST(Guid, HashIsXorOfFourWords) {
  // Words (little-endian): 0x0f8fad5b, 0x469fd9cb, 0x8670 65a1, 0x0e952877 (bytes as stored).
  const Guid g = Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
  const auto& b = g.ToByteArray();
  std::uint32_t expected = 0;
  for (int w = 0; w < 4; ++w)
    expected ^= std::uint32_t(b[w * 4]) | std::uint32_t(b[w * 4 + 1]) << 8 |
                std::uint32_t(b[w * 4 + 2]) << 16 | std::uint32_t(b[w * 4 + 3]) << 24;
  EXPECT_EQ(static_cast<std::uint32_t>(g.GetHashCode()), expected);
  // Spelling out the words guards the byte order: bytes a1 65 70 86, read low byte first, give
  // 0x867065a1.
  EXPECT_EQ(expected, 0x0f8fad5bu ^ 0x469fd9cbu ^ 0x867065a1u ^ 0x0e952877u);
}

TEST(Guid, NewGuidsAreDistinctVersionFour) {
  std::unordered_set<Guid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Guid g = Guid::NewGuid();
    // Index 14 opens the third group, after 8 + 1 + 4 + 1 characters.
    EXPECT_EQ(g.ToString()[14], '4');
    EXPECT_TRUE(seen.insert(g).second);
  }
  EXPECT_TRUE(Guid().IsEmpty());
  EXPECT_EQ(Guid().ToString(), "00000000-0000-0000-0000-000000000000");
}
