// A gray ramp along the first coordinate of the point mapped by _UvToLineMatrix: 0 at the start
// point, 1 at the end point, held at 0 before the start and at 1 past the end. With REFLECTED the
// ramp is mirrored about the start point (|x|), so it rises both ways.
#keywords REFLECTED

uniform mat4 _UvToLineMatrix;
out vec4 fragColor;

#fragment
void main() {
  float x = (_UvToLineMatrix * vec4(v_uv, 0.0, 1.0)).x;
  if (REFLECTED != 0) x = abs(x);
  fragColor = vec4(vec3(clamp(x, 0.0, 1.0)), 1.0);
}
