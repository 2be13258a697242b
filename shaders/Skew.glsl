// Shears the input about its centre. The quad's texture coordinates are the centred position
// p in [-1, 1]^2, and _SkewMatrix (N * S, N mapping [-1, 1] onto [0, 1]) gives the texture
// coordinate 0.5 * S * p + 0.5 to read. Outside [0, 1] the input repeats, as textures tile,
// so a shear never shows stretched edges.
#include "KilnInput.glsl"
#include "KilnWrap.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
uniform mat4 _SkewMatrix;
out vec4 fragColor;

#fragment
void main() {
  vec2 uv = (_SkewMatrix * vec4(v_uv, 0.0, 1.0)).xy;
  fragColor = KilnWidenGray(KilnSampleRepeat(_MainTex, uv), RRR);
}
