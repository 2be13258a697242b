// Ten height shapes in [0, 1], one per pass, in the shape coordinates p that _UvToShapeMatrix
// gives: the shape's box is |p.x|, |p.y| <= 0.5. With r = 2 |p| (1 on the inscribed circle) and
// q = 2 max(|p.x|, |p.y|) (1 on the box): Square 1 inside the box; Disc 1 inside the circle;
// Hemisphere sqrt(1 - r^2); Cone 1 - r; Paraboloid 1 - r^2; Bell the raised cosine
// (1 + cos(pi r)) / 2; Thorn (1 - r)^2, a spike with hollow flanks; Pyramid 1 - q; Brick 1 on its
// flat top q <= _InnerSize, falling linearly to 0 at the box; Torus the half-round ring between
// r = _InnerSize and r = 1. All are 0 outside; _InnerSize is clamped to [0, 1].
#property float _InnerSize 0.5

uniform mat4 _UvToShapeMatrix;
uniform float _InnerSize;
out vec4 fragColor;

float ShapeHeight(vec2 p) {
  float r = 2.0 * length(p);
  float q = 2.0 * max(abs(p.x), abs(p.y));
  float inner = clamp(_InnerSize, 0.0, 1.0);
  float rIn = min(r, 1.0);
#if KILN_PASS == 0
  return step(q, 1.0);
#elif KILN_PASS == 1
  return step(r, 1.0);
#elif KILN_PASS == 2
  return sqrt(max(1.0 - r * r, 0.0));
#elif KILN_PASS == 3
  return 1.0 - rIn;
#elif KILN_PASS == 4
  return 1.0 - rIn * rIn;
#elif KILN_PASS == 5
  return 0.5 + 0.5 * cos(3.14159265359 * rIn);
#elif KILN_PASS == 6
  return (1.0 - rIn) * (1.0 - rIn);
#elif KILN_PASS == 7
  return 1.0 - min(q, 1.0);
#elif KILN_PASS == 8
  return inner < 1.0 ? clamp((1.0 - q) / (1.0 - inner), 0.0, 1.0) : step(q, 1.0);
#else
  float tube = 0.5 * (1.0 - inner);
  if (tube <= 0.0) return 0.0;
  float across = (r - 0.5 * (1.0 + inner)) / tube;
  return sqrt(max(1.0 - across * across, 0.0));
#endif
}

#fragment
void main() {
  vec2 p = (_UvToShapeMatrix * vec4(v_uv, 0.0, 1.0)).xy;
  fragColor = vec4(vec3(clamp(ShapeHeight(p), 0.0, 1.0)), 1.0);
}

#pass Square
#pass Disc
#pass Hemisphere
#pass Cone
#pass Paraboloid
#pass Bell
#pass Thorn
#pass Pyramid
#pass Brick
#pass Torus
