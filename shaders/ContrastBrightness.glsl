// Brightness, then contrast, on red, green and blue; alpha kept. The model is the classic
// brightness-contrast of image editors (GIMP's legacy Brightness-Contrast): with b = _Brightness / 2,
// a negative b scales toward black, v * (1 + b), a positive one moves toward white,
// v + (1 - v) * b; then contrast turns the line through (0.5, 0.5) to the slope
// tan((_Contrast + 1) * pi / 4): 0 at -1 (flat mid-gray), 1 at 0, steeper toward 1.
// Both amounts are clamped to [-1, 1], and the angle stops just short of pi / 2, whose tangent
// would overflow (its float is past pi / 2 and would flip the image): contrast 1 is a cut at 0.5.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Contrast 0
#property float _Brightness 0
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform float _Contrast;
uniform float _Brightness;

vec4 KilnPixel(vec4 c) {
  float b = clamp(_Brightness, -1.0, 1.0) * 0.5;
  vec3 v = b < 0.0 ? c.rgb * (1.0 + b) : c.rgb + (vec3(1.0) - c.rgb) * b;
  float angle = min((clamp(_Contrast, -1.0, 1.0) + 1.0) * 0.78539816, 1.5707);
  return vec4((v - 0.5) * tan(angle) + 0.5, c.a);
}
