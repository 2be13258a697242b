// Colour inverted, alpha kept: 1 - rgb, so values of float targets above 1 go below 0. A
// single-channel input is read as gray first. An unconnected input reads as transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  vec4 c = KilnReadInputInPlace(_MainTex, v_uv, RRR);
  fragColor = vec4(vec3(1.0) - c.rgb, c.a);
}
