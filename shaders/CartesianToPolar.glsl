// Unrolls the input around its centre: the output's x is the angle, from the positive x axis
// counter-clockwise, over the full width (x = 0 and x = 1 are both the +x axis); its y is the
// distance from the centre, over the full height up to the middle of an edge (y = 1 is the
// inscribed circle). Polar To Cartesian is its inverse inside that circle.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

const float kTau = 6.2831853;

#fragment
void main() {
  float angle = kTau * v_uv.x;
  vec2 uv = 0.5 + 0.5 * v_uv.y * vec2(cos(angle), sin(angle));
  fragColor = KilnReadInput(_MainTex, uv, RRR);
}
