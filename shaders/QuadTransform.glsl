// The input drawn onto two triangles that the node places: each fragment shows the input at its
// interpolated texture coordinate (affinely per triangle, as the two triangles split the quad
// along q0-q2). Face culling follows _Cull (0 off, 1 front, 2 back; front faces wind clockwise).
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Cull 0
#keywords RRR
#cull [_Cull]

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  fragColor = KilnReadInput(_MainTex, v_uv, RRR);
}
