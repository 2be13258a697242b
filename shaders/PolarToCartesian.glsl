// Rolls a polar layout up around the centre, the inverse of Cartesian To Polar: the input's x is
// the angle from the positive x axis, counter-clockwise, over its full width, and its y the
// distance from the centre over its full height, 1 at the middle of an edge. The angle wraps, so
// the input's left and right edges meet without a seam; beyond the inscribed circle (the corners)
// the input's top row continues.
#include "KilnInput.glsl"
#include "KilnWrap.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

const float kTau = 6.2831853;

#fragment
void main() {
  vec2 d = v_uv - 0.5;
  // atan(0, 0) is undefined; the centre is the same point at every angle.
  float angle = d == vec2(0.0) ? 0.0 : atan(d.y, d.x);
  float rows = float(textureSize(_MainTex, 0).y);
  // Held between the first and last row centres, so the repeating lookup wraps the angle only.
  float radius = clamp(2.0 * length(d), 0.5 / rows, 1.0 - 0.5 / rows);
  fragColor = KilnWidenGray(KilnSampleRepeat(_MainTex, vec2(fract(angle / kTau), radius)), RRR);
}
