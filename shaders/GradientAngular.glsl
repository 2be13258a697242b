// A gray ramp by the angle of the point mapped by _TransformMatrix around the origin of its frame:
// 0 along +x (the direction of the end point), rising counter-clockwise to 1 just before a full
// turn. The centre itself, where the angle is undefined, reads 0.
uniform mat4 _TransformMatrix;
out vec4 fragColor;

#fragment
void main() {
  vec2 p = (_TransformMatrix * vec4(v_uv, 0.0, 1.0)).xy;
  float t = 0.0;
  if (dot(p, p) > 0.0) t = fract(atan(p.y, p.x) / 6.28318530718 + 1.0);
  fragColor = vec4(vec3(t), 1.0);
}
