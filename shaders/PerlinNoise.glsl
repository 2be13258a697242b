// Single-octave gradient (Perlin) noise over _Scale x _Scale cells that tile, one pass per form:
// Perlin maps the noise n in [-1, 1] to 0.5 + 0.5 n, Billow to |n|, Ridged to 1 - |n|. _Seed picks
// the lattice's random gradients and _VariantMatrix turns all of them. The value fills the one
// channel of the Gray target. The mathematics is in KilnNoise.glsl.
#include "KilnNoise.glsl"
#property float _Scale 5
#property float _Seed 1

uniform float _Scale;
uniform float _Seed;
uniform mat4 _VariantMatrix;
out vec4 fragColor;

#fragment
void main() {
  float n = KilnGradientNoise(v_uv, _Scale, _Seed, mat2(_VariantMatrix));
#if KILN_PASS == 0
  float value = 0.5 + 0.5 * n;
#elif KILN_PASS == 1
  float value = abs(n);
#else
  float value = 1.0 - abs(n);
#endif
  fragColor = vec4(value, value, value, 1.0);
}

#pass Perlin
#pass Billow
#pass Ridged
