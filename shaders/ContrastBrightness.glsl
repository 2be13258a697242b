// Brightness, then contrast, on red, green and blue; alpha kept. The model is the classic
// brightness-contrast of image editors (GIMP's legacy Brightness-Contrast): with b = brightness / 2,
// a negative b scales toward black, v * (1 + b), a positive one moves toward white,
// v + (1 - v) * b; then contrast turns the line through (0.5, 0.5) to the slope
// tan((contrast + 1) * pi / 4): 0 at -1 (flat mid-gray), 1 at 0, steeper toward 1.
// Both amounts are clamped to [-1, 1], and the angle stops just short of pi / 2, whose tangent
// would overflow (its float is past pi / 2 and would flip the image): contrast 1 is a cut at 0.5.
// The node works out b and the slope once per draw (_BrightnessShift = b, _ContrastSlope): a
// tangent per pixel costs more than the rest of the body.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _BrightnessShift 0
#property float _ContrastSlope 1
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform float _BrightnessShift;
uniform float _ContrastSlope;

vec4 KilnPixel(vec4 c) {
  float b = _BrightnessShift;
  vec3 v = b < 0.0 ? c.rgb * (1.0 + b) : c.rgb + (vec3(1.0) - c.rgb) * b;
  return vec4((v - 0.5) * _ContrastSlope + 0.5, c.a);
}
