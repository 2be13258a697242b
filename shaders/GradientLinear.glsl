// A gray ramp along the first coordinate of the point mapped by _UvToGradientMatrix, repeated once
// per unit (fract), so that a whole scale tiles. _MidPoint m, clamped to [0, 1], is where the ramp
// peaks: it rises linearly from 0 at f = 0 to 1 at f = m and falls back to 0 at f = 1, so m = 1 is
// a plain sawtooth, m = 0.5 a symmetric triangle and m = 0 a falling sawtooth.
#property float _MidPoint 1

uniform mat4 _UvToGradientMatrix;
uniform float _MidPoint;
out vec4 fragColor;

#fragment
void main() {
  float f = fract((_UvToGradientMatrix * vec4(v_uv, 0.0, 1.0)).x);
  float m = clamp(_MidPoint, 0.0, 1.0);
  float t = f < m ? f / m : (m < 1.0 ? (1.0 - f) / (1.0 - m) : 1.0);
  fragColor = vec4(vec3(clamp(t, 0.0, 1.0)), 1.0);
}
