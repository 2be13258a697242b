// Red, green and blue limited to [_Min, _Max], alpha too when _ApplyToAlpha is 1. Written as
// min(max(v, _Min), _Max) rather than clamp(), whose result GLSL leaves undefined when a stored
// graph holds a min above its max: then every value becomes _Max.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Min 0
#property float _Max 1
#property float _ApplyToAlpha 0
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform float _Min;
uniform float _Max;
uniform float _ApplyToAlpha;

vec4 KilnPixel(vec4 c) {
  vec4 limited = min(max(c, vec4(_Min)), vec4(_Max));
  return vec4(limited.rgb, _ApplyToAlpha > 0.5 ? limited.a : c.a);
}
