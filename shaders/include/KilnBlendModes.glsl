// The blend functions B(cb, cs) of the W3C "Compositing and Blending Level 1" recommendation, for a
// backdrop colour cb (the background, the destination) and a source colour cs (the foreground).
// The separable ones work channel by channel. Values outside [0, 1], which float targets carry, go
// through the same formulas; only a square root or a 0 / 0 that would give NaN is guarded.

vec3 KilnBlendMultiply(vec3 cb, vec3 cs) { return cb * cs; }

vec3 KilnBlendScreen(vec3 cb, vec3 cs) { return cb + cs - cb * cs; }

vec3 KilnBlendHardLight(vec3 cb, vec3 cs) {
  return mix(KilnBlendScreen(cb, 2.0 * cs - 1.0), KilnBlendMultiply(cb, 2.0 * cs), lessThanEqual(cs, vec3(0.5)));
}

vec3 KilnBlendOverlay(vec3 cb, vec3 cs) { return KilnBlendHardLight(cs, cb); }

vec3 KilnBlendDarken(vec3 cb, vec3 cs) { return min(cb, cs); }

vec3 KilnBlendLighten(vec3 cb, vec3 cs) { return max(cb, cs); }

vec3 KilnBlendSoftLight(vec3 cb, vec3 cs) {
  vec3 d = mix(sqrt(max(cb, 0.0)), ((16.0 * cb - 12.0) * cb + 4.0) * cb, lessThanEqual(cb, vec3(0.25)));
  return mix(cb + (2.0 * cs - 1.0) * (d - cb), cb - (1.0 - 2.0 * cs) * cb * (1.0 - cb),
             lessThanEqual(cs, vec3(0.5)));
}

vec3 KilnBlendColorDodge(vec3 cb, vec3 cs) {
  vec3 dodged = mix(min(vec3(1.0), cb / (1.0 - cs)), vec3(1.0), greaterThanEqual(cs, vec3(1.0)));
  return mix(dodged, vec3(0.0), lessThanEqual(cb, vec3(0.0)));
}

vec3 KilnBlendColorBurn(vec3 cb, vec3 cs) {
  vec3 burnt = mix(1.0 - min(vec3(1.0), (1.0 - cb) / cs), vec3(0.0), lessThanEqual(cs, vec3(0.0)));
  return mix(burnt, vec3(1.0), greaterThanEqual(cb, vec3(1.0)));
}

vec3 KilnBlendDifference(vec3 cb, vec3 cs) { return abs(cb - cs); }

vec3 KilnBlendExclusion(vec3 cb, vec3 cs) { return cb + cs - 2.0 * cb * cs; }

// The non-separable modes work on luminosity and saturation.
float KilnBlendLum(vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }

vec3 KilnBlendClipColor(vec3 c) {
  float l = KilnBlendLum(c);
  float n = min(min(c.r, c.g), c.b);
  float x = max(max(c.r, c.g), c.b);
  if (n < 0.0 && l > n) c = l + (c - l) * l / (l - n);
  if (x > 1.0 && x > l) c = l + (c - l) * (1.0 - l) / (x - l);
  return c;
}

vec3 KilnBlendSetLum(vec3 c, float l) { return KilnBlendClipColor(c + (l - KilnBlendLum(c))); }

float KilnBlendSat(vec3 c) { return max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b); }

vec3 KilnBlendSetSat(vec3 c, float s) {
  float n = min(min(c.r, c.g), c.b);
  float x = max(max(c.r, c.g), c.b);
  return x > n ? (c - n) * s / (x - n) : vec3(0.0);
}

vec3 KilnBlendHue(vec3 cb, vec3 cs) {
  return KilnBlendSetLum(KilnBlendSetSat(cs, KilnBlendSat(cb)), KilnBlendLum(cb));
}

vec3 KilnBlendSaturation(vec3 cb, vec3 cs) {
  return KilnBlendSetLum(KilnBlendSetSat(cb, KilnBlendSat(cs)), KilnBlendLum(cb));
}

vec3 KilnBlendColor(vec3 cb, vec3 cs) { return KilnBlendSetLum(cs, KilnBlendLum(cb)); }

vec3 KilnBlendLuminosity(vec3 cb, vec3 cs) { return KilnBlendSetLum(cb, KilnBlendLum(cs)); }
