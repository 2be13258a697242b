// Posterisation of red, green and blue into n = _Step levels 0, 1 / (n - 1), ..., 1: [0, 1] is
// cut into n equal bands, band k (floor(v * n), with 1 in the top band) gives k / (n - 1).
// Values outside [0, 1] fall into the nearest end band. Alpha is kept. A count below 2, which only
// a stored graph can hold, counts as 2.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Step 25
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform float _Step;

vec4 KilnPixel(vec4 c) {
  float n = max(floor(_Step), 2.0);
  vec3 band = clamp(floor(c.rgb * n), 0.0, n - 1.0);
  return vec4(band / (n - 1.0), c.a);
}
