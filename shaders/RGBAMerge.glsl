// RGBA Merge: red, green, blue and alpha from the values (red channels) of the four Gray inputs.
// Unconnected, R, G and B read as 0 and A as 1.
#include "KilnInput.glsl"
#property texture _RedTex black
#property texture _GreenTex black
#property texture _BlueTex black
#property texture _AlphaTex white

uniform sampler2D _RedTex;
uniform sampler2D _GreenTex;
uniform sampler2D _BlueTex;
uniform sampler2D _AlphaTex;
out vec4 fragColor;

#fragment
void main() {
  fragColor = vec4(KilnReadInputInPlace(_RedTex, v_uv, 0).r, KilnReadInputInPlace(_GreenTex, v_uv, 0).r,
                   KilnReadInputInPlace(_BlueTex, v_uv, 0).r, KilnReadInputInPlace(_AlphaTex, v_uv, 0).r);
}
