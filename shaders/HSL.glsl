// Hue, saturation and lightness shifted in the hexcone HSL model (Joblove and Greenberg, 1978):
// the colour, clamped to [0, 1], is turned into hue, saturation and lightness, shifted, and turned
// back; alpha is kept. The hue turns by _Hue half-turns (_Hue = degrees / 180) and wraps round the
// wheel. Saturation and lightness follow the Hue-Saturation adjustment of image editors such as
// GIMP: saturation is scaled by 1 + _Saturation and clamped to [0, 1]; a negative _Lightness
// scales the lightness toward black, l * (1 + L), a positive one moves it toward white,
// l + (1 - l) * L. Both amounts are clamped to [-1, 1].
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Hue 0
#property float _Saturation 0
#property float _Lightness 0
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform float _Hue;
uniform float _Saturation;
uniform float _Lightness;

// (hue in turns [0, 1), saturation, lightness) of a colour in [0, 1].
vec3 RgbToHsl(vec3 c) {
  float high = max(c.r, max(c.g, c.b));
  float low = min(c.r, min(c.g, c.b));
  float l = 0.5 * (high + low);
  float d = high - low;
  if (d <= 0.0) return vec3(0.0, 0.0, l);
  float s = clamp(d / (1.0 - abs(2.0 * l - 1.0)), 0.0, 1.0);
  float h;
  if (high == c.r)
    h = (c.g - c.b) / d;
  else if (high == c.g)
    h = (c.b - c.r) / d + 2.0;
  else
    h = (c.r - c.g) / d + 4.0;
  return vec3(fract(h / 6.0), s, l);
}

vec3 HslToRgb(vec3 hsl) {
  vec3 hue = clamp(abs(mod(hsl.x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
  return hsl.z + chroma * (hue - 0.5);
}

vec4 KilnPixel(vec4 c) {
  vec3 hsl = RgbToHsl(clamp(c.rgb, 0.0, 1.0));
  float lightness = clamp(_Lightness, -1.0, 1.0);
  hsl.x = fract(hsl.x + 0.5 * _Hue);
  hsl.y = clamp(hsl.y * (1.0 + clamp(_Saturation, -1.0, 1.0)), 0.0, 1.0);
  hsl.z = lightness < 0.0 ? hsl.z * (1.0 + lightness) : hsl.z + (1.0 - hsl.z) * lightness;
  return vec4(HslToRgb(hsl), c.a);
}
