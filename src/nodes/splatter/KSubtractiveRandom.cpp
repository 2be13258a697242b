/*
 * Fills a 55-entry table from the seed, then produces each value by subtracting two entries whose
 * cursors stay 21 places apart, writing the result back.
 */
#include "nodes/splatter/KSubtractiveRandom.h"

#include <cstdlib>
#include <limits>

namespace Quorvel::Kiln {

namespace {

constexpr std::int32_t kSeed = 161803398;

/// a - b as 32-bit signed arithmetic wraps (the seeding can leave a negative entry that would
/// overflow).
std::int32_t WrappingSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

KSubtractiveRandom::KSubtractiveRandom(std::int32_t seed) {
  // The absolute value of the most negative integer does not fit in 32 bits. A seed and its
  // negative give the same sequence.
  const std::int32_t a = seed == std::numeric_limits<std::int32_t>::min() ? kModulus : std::abs(seed);
  std::int32_t mj = WrappingSub(kSeed, a);
  table[55] = mj;
  std::int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    // As 21 and 55 share no factor, this visits 1 to 54 once each: 21, 42, 8 and so on.
    const int ii = (21 * i) % 55;
    table[ii] = mk;
    mk = WrappingSub(mj, mk);
    if (mk < 0) mk = static_cast<std::int32_t>(static_cast<std::uint32_t>(mk) + kModulus);
    mj = table[ii];
  }
  for (int round = 0; round < 4; ++round) {
    for (int i = 1; i < 56; ++i) {
      table[i] = WrappingSub(table[i], table[1 + (i + 30) % 55]);
      if (table[i] < 0) table[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(table[i]) + kModulus);
    }
  }
}

std::int32_t KSubtractiveRandom::NextSample() {
  if (++inext >= 56) inext = 1;
  if (++inextp >= 56) inextp = 1;
  std::int32_t r = WrappingSub(table[inext], table[inextp]);
  if (r == kModulus) --r;
  // A negative difference wraps into range: 5 - 9 = -4 becomes 2147483643.
  if (r < 0) r += kModulus;
  table[inext] = r;
  return r;
}

}  // namespace Quorvel::Kiln
