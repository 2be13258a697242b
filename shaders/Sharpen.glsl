// Sharpening by the 4-neighbour Laplacian: rgb + _Intensity * (4 rgb - the four neighbours), so
// _Intensity 1 is the classic 3 x 3 kernel (0 -1 0, -1 5 -1, 0 -1 0) and 0 the input itself; alpha
// is kept. Neighbours are read across the edges by wrapping. A single-channel input is read as gray
// first.
#include "KilnInput.glsl"
#include "KilnWrap.glsl"
#property texture _MainTex black
#property float _Intensity 1
#keywords RRR

uniform sampler2D _MainTex;
uniform float _Intensity;
out vec4 fragColor;

vec3 Neighbour(ivec2 p) {
  return KilnWidenGray(KilnFetchWrapped(_MainTex, p), RRR).rgb;
}

#fragment
void main() {
  ivec2 p = KilnTexelAt(_MainTex, v_uv);
  vec4 c = KilnWidenGray(KilnFetchWrapped(_MainTex, p), RRR);
  vec3 around = Neighbour(p + ivec2(-1, 0)) + Neighbour(p + ivec2(1, 0)) + Neighbour(p + ivec2(0, -1)) +
                Neighbour(p + ivec2(0, 1));
  fragColor = vec4(c.rgb + _Intensity * (4.0 * c.rgb - around), c.a);
}
