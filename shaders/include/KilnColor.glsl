// Colour encodings. Pictures and colour pickers hold sRGB-encoded values; light adds up in linear
// values, so a shader that lights decodes first and encodes what it writes for a display.

// sRGB-encoded values to linear ones: a cubic within 0.0017 of the exact curve, which costs a
// CPU driver several times as much. 8-bit pictures step by 0.0039.
vec3 KilnSrgbToLinear(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878);
}

// Linear values to sRGB-encoded ones, clamped to 0..1: the exact curve.
vec3 KilnLinearToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
