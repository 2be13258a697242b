// A tangent-space normal map from a height map (its first channel), OpenGL convention: x to the
// right, y (green) up the picture, z out of it. The slopes are central differences, neighbours read
// across the edges by wrapping, in height per texture width (so the map does not change with
// resolution), times _Strength: n = normalize(-s dh/dx, -s dh/dy, 1), stored as 0.5 n + 0.5 with
// alpha 1. A flat height map gives exactly (0.5, 0.5, 1).
#include "KilnWrap.glsl"
#property texture _HeightMap black
#property float _Strength 1

uniform sampler2D _HeightMap;
uniform float _Strength;
out vec4 fragColor;

#fragment
void main() {
  vec2 slope = KilnHeightSlope(_HeightMap, v_uv);
  // Held at slopes so steep that the normal already lies in the picture, so that a huge stored
  // strength cannot overflow.
  vec3 v = vec3(clamp(-_Strength * slope, -1.0e6, 1.0e6), 1.0);
  // Divided by the length rather than normalize(), whose reciprocal square root may round: a flat
  // map must come out exactly.
  fragColor = vec4(0.5 * (v / sqrt(dot(v, v))) + 0.5, 1.0);
}
