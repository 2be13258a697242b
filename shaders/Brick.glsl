// A running-bond brick wall as a height. _UvToCellMatrix maps the texture onto cells one brick
// wide and one high (T across, 2T up), every other row shifted by half a brick, so a whole T tiles.
// Distances are measured in brick heights (a brick is twice as wide as high on a square image):
// mortar of width _GapSize runs along every cell edge, and inside a brick the height rises linearly
// from 0 at the mortar to 1 over the part of its half-height that _InnerSize leaves, the flat top
// being _InnerSize of it (1: sharp edges). Both are clamped to [0, 1].
#property float _GapSize 0.1
#property float _InnerSize 1

uniform mat4 _UvToCellMatrix;
uniform float _GapSize;
uniform float _InnerSize;
out vec4 fragColor;

#fragment
void main() {
  vec2 cell = (_UvToCellMatrix * vec4(v_uv, 0.0, 1.0)).xy;
  float row = floor(cell.y);
  vec2 local = fract(vec2(cell.x + 0.5 * mod(row, 2.0), cell.y));
  vec2 edge = min(local, 1.0 - local) * vec2(2.0, 1.0);
  float halfGap = 0.5 * clamp(_GapSize, 0.0, 1.0);
  float inside = min(edge.x, edge.y) - halfGap;
  float bevel = (1.0 - clamp(_InnerSize, 0.0, 1.0)) * (0.5 - halfGap);
  float h = bevel > 0.0 ? clamp(inside / bevel, 0.0, 1.0) : 1.0;
  fragColor = vec4(vec3(inside > 0.0 ? h : 0.0), 1.0);
}
