// Single-octave lattice value noise over _Scale x _Scale cells that tile: a random value in [0, 1]
// at every lattice point, chosen by _Seed, blended with the quintic fade. The value fills the one
// channel of the Gray target. The mathematics is in KilnNoise.glsl.
#include "KilnNoise.glsl"
#property float _Scale 5
#property float _Seed 1

uniform float _Scale;
uniform float _Seed;
out vec4 fragColor;

#fragment
void main() {
  float value = KilnValueNoise(v_uv, _Scale, _Seed);
  fragColor = vec4(value, value, value, 1.0);
}
