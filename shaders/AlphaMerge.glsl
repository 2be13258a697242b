// Alpha Merge: colour from _RgbTex (widened from gray with RRR), alpha from the value of _AlphaTex,
// its red channel, which is the value of a Gray input. An unconnected RGB reads as black, an
// unconnected A as 1.
#include "KilnInput.glsl"
#property texture _RgbTex black
#property texture _AlphaTex white
#keywords RRR
#pixel _RgbTex:RRR _AlphaTex

uniform sampler2D _RgbTex;
uniform sampler2D _AlphaTex;

vec4 KilnPixel(vec4 rgb, vec4 alpha) { return vec4(rgb.rgb, alpha.r); }
