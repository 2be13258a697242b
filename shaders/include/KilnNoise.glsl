// Lattice noise over the unit square that tiles: `scale` cells across each axis, lattice points
// taken modulo `scale`, so the right edge continues into the left and the top into the bottom.
// Everything is a function of the texture coordinate alone, so a render at any resolution samples
// the same pattern.
//
// Lattice points are hashed with pcg3d (Jarzynski and Olano, "Hash Functions for GPU Rendering",
// JCGT 9(3), 2020) of (x, y, seed bits): exact 32-bit integer arithmetic, so the pattern is the
// same on every GPU. Cells are blended with Perlin's quintic fade 6t^5 - 15t^4 + 10t^3
// ("Improving Noise", SIGGRAPH 2002), whose first and second derivatives vanish at the lattice.

uvec3 KilnPcg3d(uvec3 v) {
  v = v * 1664525u + 1013904223u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  v ^= v >> 16u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  return v;
}

// The lattice of `scale` cells per axis: the cell's corners (already wrapped into [0, scale)) and
// the position within the cell. A stored scale below 1 counts as 1; above 2^24 the position within
// a cell is lost to float precision, so larger scales count as 2^24.
struct KilnLattice {
  uvec2 corner0;
  uvec2 corner1;
  vec2 within;
};

KilnLattice KilnLatticeAt(vec2 uv, float scale) {
  int period = int(clamp(floor(scale), 1.0, 16777216.0));
  vec2 p = uv * float(period);
  vec2 cell = floor(p);
  // Integer remainders: float mod can round a whole multiple of the period to the period itself.
  // uv lies in [0, 1] on a full-target quad, so the cell is never negative.
  uint n = uint(period);
  uvec2 c0 = uvec2(max(ivec2(cell), ivec2(0))) % n;
  return KilnLattice(c0, (c0 + 1u) % n, p - cell);
}

// The random 32 bits of a lattice point under `seedBits`.
uint KilnLatticeHash(uvec2 corner, uint seedBits) {
  return KilnPcg3d(uvec3(corner, seedBits)).x;
}

vec2 KilnFade(vec2 t) {
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// The unit gradient of a lattice point: a random direction (24 bits of angle), turned by `variant`.
vec2 KilnLatticeGradient(uvec2 corner, uint seedBits, mat2 variant) {
  float angle = float(KilnLatticeHash(corner, seedBits) >> 8u) * (6.28318530718 / 16777216.0);
  return variant * vec2(cos(angle), sin(angle));
}

// Gradient (Perlin) noise in [-1, 1]: the raw sum of unit gradients lies within +-sqrt(1/2)
// (reached at a cell centre), so it is scaled by sqrt(2). Zero at every lattice point.
float KilnGradientNoise(vec2 uv, float scale, float seed, mat2 variant) {
  KilnLattice l = KilnLatticeAt(uv, scale);
  uint s = floatBitsToUint(seed);
  vec2 f = l.within;
  float n00 = dot(KilnLatticeGradient(l.corner0, s, variant), f);
  float n10 = dot(KilnLatticeGradient(uvec2(l.corner1.x, l.corner0.y), s, variant), f - vec2(1.0, 0.0));
  float n01 = dot(KilnLatticeGradient(uvec2(l.corner0.x, l.corner1.y), s, variant), f - vec2(0.0, 1.0));
  float n11 = dot(KilnLatticeGradient(l.corner1, s, variant), f - vec2(1.0, 1.0));
  vec2 u = KilnFade(f);
  float n = mix(mix(n00, n10, u.x), mix(n01, n11, u.x), u.y);
  return clamp(n * 1.41421356237, -1.0, 1.0);
}

// Value noise in [0, 1]: a random value (24 bits) at every lattice point, blended across the cell.
float KilnValueNoise(vec2 uv, float scale, float seed) {
  KilnLattice l = KilnLatticeAt(uv, scale);
  uint s = floatBitsToUint(seed);
  const float unit = 1.0 / 16777215.0;
  float v00 = float(KilnLatticeHash(l.corner0, s) >> 8u) * unit;
  float v10 = float(KilnLatticeHash(uvec2(l.corner1.x, l.corner0.y), s) >> 8u) * unit;
  float v01 = float(KilnLatticeHash(uvec2(l.corner0.x, l.corner1.y), s) >> 8u) * unit;
  float v11 = float(KilnLatticeHash(l.corner1, s) >> 8u) * unit;
  vec2 u = KilnFade(l.within);
  return clamp(mix(mix(v00, v10, u.x), mix(v01, v11, u.x), u.y), 0.0, 1.0);
}
