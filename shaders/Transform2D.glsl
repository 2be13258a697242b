// The input moved, turned and scaled about the target's centre. The quad's texture coordinate is
// the centred position p in [-1, 1]^2; _TransformMatrix maps it to the input's texture coordinate
// (the node computes it). Under TILE_X (TILE_Y) the coordinate repeats along x (y); on an untiled
// axis a coordinate outside [0, 1] shows _BackgroundColor. An all-zero matrix stands for a
// transform without an inverse (a Scale component of 0): the image has no area, and only the
// background shows.
//
// The input is filtered bilinearly here rather than by the sampler: a repeated axis blends its
// last texel with its first across the seam, as a texture with repeat wrapping would, so a
// tileable input stays seamless however it is moved. Untiled axes clamp at the edge texel.
#include "KilnInput.glsl"
#property texture _MainTex black
#property color _BackgroundColor 0 0 0 1
#keywords RRR TILE_X TILE_Y

uniform sampler2D _MainTex;
uniform mat4 _TransformMatrix;
uniform vec4 _BackgroundColor;
out vec4 fragColor;

#fragment
// Texel index i, in [-1, n], of an axis of n texels: wrapped when the axis repeats, else clamped.
int AxisTexel(int i, int n, int repeats) {
  if (repeats == 0) return clamp(i, 0, n - 1);
  return i < 0 ? i + n : (i >= n ? i - n : i);
}

vec4 Texel(ivec2 i, ivec2 size) {
  return texelFetch(_MainTex, ivec2(AxisTexel(i.x, size.x, TILE_X), AxisTexel(i.y, size.y, TILE_Y)), 0);
}

void main() {
  vec4 q = _TransformMatrix * vec4(v_uv, 0.0, 1.0);
  vec2 uv = q.xy;
  bool outside = q.w == 0.0;
  if (TILE_X != 0)
    uv.x = fract(uv.x);
  else
    outside = outside || uv.x < 0.0 || uv.x > 1.0;
  if (TILE_Y != 0)
    uv.y = fract(uv.y);
  else
    outside = outside || uv.y < 0.0 || uv.y > 1.0;
  if (outside) {
    fragColor = _BackgroundColor;
    return;
  }
  ivec2 size = textureSize(_MainTex, 0);
  vec2 st = uv * vec2(size) - 0.5;
  vec2 base = floor(st);
  vec2 w = st - base;
  ivec2 i = ivec2(base);
  vec4 c = mix(mix(Texel(i, size), Texel(i + ivec2(1, 0), size), w.x),
               mix(Texel(i + ivec2(0, 1), size), Texel(i + ivec2(1, 1), size), w.x), w.y);
  fragColor = KilnWidenGray(c, RRR);
}
