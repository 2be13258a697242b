// Colour encodings. Pictures and colour pickers hold sRGB-encoded values; light adds up in linear
// values, so a shader that lights decodes first and encodes what it writes for a display.

// sRGB-encoded values to linear ones (the exact piecewise curve, not a power of 2.2).
vec3 KilnSrgbToLinear(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

// Linear values to sRGB-encoded ones, clamped to 0..1.
vec3 KilnLinearToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
