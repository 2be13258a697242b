// Reading textures as tiles: coordinates that leave the texture come back in at the opposite edge,
// whatever wrap mode the texture itself has (pooled node targets clamp). Neighbourhood effects read
// through these, so that a tileable input gives a tileable result.

// The texel index `p` (a whole number per axis) wrapped into 0..size-1. The wrap is done in floats:
// GLSL leaves % of negative numbers undefined, and far coordinates would overflow an int.
ivec2 KilnWrapTexel(vec2 p, ivec2 size) {
  vec2 s = vec2(size);
  return clamp(ivec2(p - s * floor(p / s)), ivec2(0), size - 1);
}

// The texel under `uv`, counted from the bottom-left, before wrapping.
ivec2 KilnTexelAt(sampler2D tex, vec2 uv) {
  return ivec2(floor(uv * vec2(textureSize(tex, 0))));
}

// The texel at `p` after wrapping; neighbours are KilnFetchWrapped(tex, p + ivec2(1, 0)) and so on.
vec4 KilnFetchWrapped(sampler2D tex, ivec2 p) {
  return texelFetch(tex, KilnWrapTexel(vec2(p), textureSize(tex, 0)), 0);
}

// The slope of the height in the first channel of `height` at the texel under `uv`: central
// differences of the wrapped neighbours, in height per texture width (so the slope does not change
// with resolution).
vec2 KilnHeightSlope(sampler2D height, vec2 uv) {
  ivec2 p = KilnTexelAt(height, uv);
  float dx = KilnFetchWrapped(height, p + ivec2(1, 0)).r - KilnFetchWrapped(height, p - ivec2(1, 0)).r;
  float dy = KilnFetchWrapped(height, p + ivec2(0, 1)).r - KilnFetchWrapped(height, p - ivec2(0, 1)).r;
  return 0.5 * float(textureSize(height, 0).x) * vec2(dx, dy);
}

// `tex` at `uv` filtered bilinearly between the four nearest texel centres, the texture repeating
// on both axes: across the seam the last texel blends with the first.
vec4 KilnSampleRepeat(sampler2D tex, vec2 uv) {
  ivec2 size = textureSize(tex, 0);
  vec2 p = uv * vec2(size) - 0.5;
  vec2 base = floor(p);
  vec2 f = p - base;
  ivec2 i0 = KilnWrapTexel(base, size);
  ivec2 i1 = KilnWrapTexel(base + 1.0, size);
  vec4 c00 = texelFetch(tex, i0, 0);
  vec4 c10 = texelFetch(tex, ivec2(i1.x, i0.y), 0);
  vec4 c01 = texelFetch(tex, ivec2(i0.x, i1.y), 0);
  vec4 c11 = texelFetch(tex, i1, 0);
  return mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);
}
