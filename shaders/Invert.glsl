// Colour inverted, alpha kept: 1 - rgb, so values of float targets above 1 go below 0. A
// single-channel input is read as gray first. An unconnected input reads as transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;

vec4 KilnPixel(vec4 c) { return vec4(vec3(1.0) - c.rgb, c.a); }
