// Hue, saturation and lightness in the hexcone HSL model (Joblove and Greenberg, 1978), hue in
// turns. For colours in [0, 1]; a round trip gives the colour back to rounding.

// (hue in turns [0, 1), saturation, lightness) of `c`.
vec3 KilnRgbToHsl(vec3 c) {
  float high = max(c.r, max(c.g, c.b));
  float low = min(c.r, min(c.g, c.b));
  float l = 0.5 * (high + low);
  float d = high - low;
  if (d <= 0.0) return vec3(0.0, 0.0, l);
  float s = d / (1.0 - abs(2.0 * l - 1.0));
  float h;
  if (high == c.r)
    h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
  else if (high == c.g)
    h = (c.b - c.r) / d + 2.0;
  else
    h = (c.r - c.g) / d + 4.0;
  return vec3(h / 6.0, clamp(s, 0.0, 1.0), l);
}

// The colour of (hue in turns, saturation, lightness).
vec3 KilnHslToRgb(vec3 hsl) {
  vec3 k = mod(vec3(0.0, 8.0, 4.0) + 12.0 * hsl.x, 12.0);
  float a = hsl.y * min(hsl.z, 1.0 - hsl.z);
  return hsl.z - a * clamp(min(k - 3.0, 9.0 - k), -1.0, 1.0);
}
