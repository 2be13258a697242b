// RGBA Merge: red, green, blue and alpha from the values (red channels) of the four Gray inputs.
// Unconnected, R, G and B read as 0 and A as 1.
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
  fragColor = vec4(texture(_RedTex, v_uv).r, texture(_GreenTex, v_uv).r, texture(_BlueTex, v_uv).r,
                   texture(_AlphaTex, v_uv).r);
}
