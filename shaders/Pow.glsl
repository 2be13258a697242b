// Red, green and blue raised to the power _Power, alpha kept. A power of a negative number is not
// a real number for most powers, so values below 0 count as 0. At 0 the result is what the limit
// gives and GLSL's pow leaves undefined: 0 for a positive power, 1 for power 0, and the largest
// float instead of infinity for a negative power, so that later nodes never meet an infinity.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Power 1
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform float _Power;

const float FLOAT_MAX = 3.402823466e38;

float RaiseTo(float x, float p) {
  if (x > 0.0) return min(pow(x, p), FLOAT_MAX);
  return p > 0.0 ? 0.0 : (p == 0.0 ? 1.0 : FLOAT_MAX);
}

vec4 KilnPixel(vec4 c) {
  return vec4(RaiseTo(c.r, _Power), RaiseTo(c.g, _Power), RaiseTo(c.b, _Power), c.a);
}
