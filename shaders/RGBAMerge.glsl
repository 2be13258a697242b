// RGBA Merge: red, green, blue and alpha from the values (red channels) of the four Gray inputs.
// Unconnected, R, G and B read as 0 and A as 1.
#include "KilnInput.glsl"
#property texture _RedTex black
#property texture _GreenTex black
#property texture _BlueTex black
#property texture _AlphaTex white
#pixel _RedTex _GreenTex _BlueTex _AlphaTex

uniform sampler2D _RedTex;
uniform sampler2D _GreenTex;
uniform sampler2D _BlueTex;
uniform sampler2D _AlphaTex;

vec4 KilnPixel(vec4 red, vec4 green, vec4 blue, vec4 alpha) { return vec4(red.r, green.r, blue.r, alpha.r); }
