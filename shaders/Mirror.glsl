// Mirrors the input about vertical and horizontal lines. Along X, FLIP_X first turns the input
// left for right (x -> 1 - x); MIRROR_X then keeps what lies left of the line at _OffsetX and
// reflects it onto the right of the line. So MIRROR_X alone repeats the input's left side, MIRROR_X
// with FLIP_X its right side (turned first), and FLIP_X alone flips the image.
// Y does the same with the bottom side and _OffsetY. A reflection that reaches past the input's
// edge (offsets below 0.5) repeats the edge's texels.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _OffsetX 0.5
#property float _OffsetY 0.5
#keywords RRR MIRROR_X FLIP_X MIRROR_Y FLIP_Y

uniform sampler2D _MainTex;
uniform float _OffsetX;
uniform float _OffsetY;
out vec4 fragColor;

// The coordinate on one axis: `x` reflected about `offset` when beyond it, then flipped.
float MirrorAxis(float x, float offset, int mirror, int flip) {
  float m = mirror != 0 && x > offset ? 2.0 * offset - x : x;
  return flip != 0 ? 1.0 - m : m;
}

#fragment
void main() {
  vec2 uv = vec2(MirrorAxis(v_uv.x, _OffsetX, MIRROR_X, FLIP_X), MirrorAxis(v_uv.y, _OffsetY, MIRROR_Y, FLIP_Y));
  fragColor = KilnReadInput(_MainTex, clamp(uv, 0.0, 1.0), RRR);
}
