// Sharpening by the 4-neighbour Laplacian: rgb + _Intensity * (4 rgb - the four neighbours), so
// _Intensity 1 is the classic 3 x 3 kernel (0 -1 0, -1 5 -1, 0 -1 0) and 0 the input itself; alpha
// is kept. The neighbours are read at texel centres of a texture that repeats while this draws, so
// the filter wraps around the edges. A single-channel input is read as gray first.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _Intensity 1
#keywords RRR

uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform float _Intensity;
out vec4 fragColor;

#fragment
void main() {
  vec4 c = KilnReadInput(_MainTex, v_uv, RRR);
  vec2 dx = vec2(_MainTex_TexelSize.x, 0.0);
  vec2 dy = vec2(0.0, _MainTex_TexelSize.y);
  vec3 around = KilnReadInput(_MainTex, v_uv - dx, RRR).rgb + KilnReadInput(_MainTex, v_uv + dx, RRR).rgb +
                KilnReadInput(_MainTex, v_uv - dy, RRR).rgb + KilnReadInput(_MainTex, v_uv + dy, RRR).rgb;
  fragColor = vec4(c.rgb + _Intensity * (4.0 * c.rgb - around), c.a);
}
