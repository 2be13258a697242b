// RGBA Split: passes R, G, B and A write the input's red, green, blue and alpha to single-channel
// targets. A Gray input (RRR) gives its value to R, G and B and 1 to A. Unconnected, the input
// reads as transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  vec4 c = KilnReadInput(_MainTex, v_uv, RRR);
#if KILN_PASS == 0
  fragColor = vec4(c.r);
#elif KILN_PASS == 1
  fragColor = vec4(c.g);
#elif KILN_PASS == 2
  fragColor = vec4(c.b);
#else
  fragColor = vec4(c.a);
#endif
}

#pass R
#pass G
#pass B
#pass A
