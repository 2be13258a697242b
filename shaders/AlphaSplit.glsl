// Alpha Split: pass RGB writes the input's colour with alpha 1, pass A writes its alpha to a
// single-channel target. A Gray input (RRR) is gray with alpha 1. Unconnected, the input reads as
// transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  vec4 c = KilnReadInput(_MainTex, v_uv, RRR);
#if KILN_PASS == 0
  fragColor = vec4(c.rgb, 1.0);
#else
  fragColor = vec4(c.a);
#endif
}

#pass RGB
#pass A
