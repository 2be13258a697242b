// The engine's full-target copy: the source stretched over the target, sampled as the source's
// filter mode says, written unblended. A source of the target's size is copied texel for texel,
// which every filter gives at the texel centres alike.
#include "KilnInput.glsl"
#property texture _MainTex white
#ztest always
#zwrite off

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  fragColor = KilnReadInputInPlace(_MainTex, v_uv, 0);
}
