// Colorspace Conversion with the sRGB transfer functions of IEC 61966-2-1: pass GammaToLinear
// decodes (v / 12.92 up to 0.04045, else ((v + 0.055) / 1.055)^2.4), pass LinearToGamma encodes
// (12.92 v up to 0.0031308, else 1.055 v^(1 / 2.4) - 0.055). Values below 0 stay on the linear
// segment and values above 1 on the curve, as float targets carry them; alpha is kept. A Gray
// input (RRR) is widened first; unconnected, the input reads as transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;

vec3 GammaToLinear(vec3 c) {
  vec3 curve = pow((max(c, 0.0) + 0.055) / 1.055, vec3(2.4));
  return mix(curve, c / 12.92, lessThanEqual(c, vec3(0.04045)));
}

vec3 LinearToGamma(vec3 c) {
  vec3 curve = 1.055 * pow(max(c, 0.0), vec3(1.0 / 2.4)) - 0.055;
  return mix(curve, 12.92 * c, lessThanEqual(c, vec3(0.0031308)));
}

vec4 KilnPixel(vec4 c) {
#if KILN_PASS == 0
  return vec4(GammaToLinear(c.rgb), c.a);
#else
  return vec4(LinearToGamma(c.rgb), c.a);
#endif
}

#pass GammaToLinear
#pass LinearToGamma
