// Alpha Merge: colour from _RgbTex (widened from gray with RRR), alpha from the value of _AlphaTex,
// its red channel, which is the value of a Gray input. An unconnected RGB reads as black, an
// unconnected A as 1.
#include "KilnInput.glsl"
#property texture _RgbTex black
#property texture _AlphaTex white
#keywords RRR

uniform sampler2D _RgbTex;
uniform sampler2D _AlphaTex;
out vec4 fragColor;

#fragment
void main() {
  vec3 rgb = KilnReadInput(_RgbTex, v_uv, RRR).rgb;
  fragColor = vec4(rgb, texture(_AlphaTex, v_uv).r);
}
