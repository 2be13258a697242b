// Keeps the input inside a rotated rectangle and paints the rest with _BackgroundColor. The
// rectangle is the unit square centred on the origin of the space _UvToRectMatrix maps texture
// coordinates into; its edges count as inside. The input stays where it is. (For a rectangle of
// no size the node binds a matrix that puts every point outside.)
#include "KilnInput.glsl"
#property texture _MainTex black
#property color _BackgroundColor 0 0 0 1
#keywords RRR

uniform sampler2D _MainTex;
uniform vec4 _BackgroundColor;
uniform mat4 _UvToRectMatrix;
out vec4 fragColor;

#fragment
void main() {
  vec2 p = (_UvToRectMatrix * vec4(v_uv, 0.0, 1.0)).xy;
  bool inside = abs(p.x) <= 0.5 && abs(p.y) <= 0.5;
  fragColor = inside ? KilnReadInput(_MainTex, v_uv, RRR) : _BackgroundColor;
}
