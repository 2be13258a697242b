#pragma once

#include <array>
#include <cstdint>

namespace Quorvel::Kiln {

/// The seeded generator behind every random sequence of the Splatter node: Knuth's subtractive
/// generator (The Art of Computer Programming, vol. 2, 3.6) in one exact form, so that a stored
/// graph draws the same image wherever it runs. All arithmetic is 32-bit signed and wraps.
class KSubtractiveRandom {
 public:
  /// The modulus M = 2^31 - 1.
  static constexpr std::int32_t kModulus = 2147483647;

  /// Seeds the table from |seed| (2147483647 for the most negative seed).
  explicit KSubtractiveRandom(std::int32_t seed);

  /// The next value of the sequence, in [0, M).
  std::int32_t NextSample();
  /// The next value divided by M: a double in [0, 1).
  double NextDouble() { return NextSample() * (1.0 / kModulus); }

 private:
  // Indices 1 to 55 take part; 0 is unused.
  std::array<std::int32_t, 56> table{};
  int inext = 0;
  int inextp = 21;
};

}  // namespace Quorvel::Kiln
