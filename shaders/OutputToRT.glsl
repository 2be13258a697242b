// The input copied into a render-texture asset, a single-channel input widened to gray. An
// unconnected input reads as transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  fragColor = KilnReadInputInPlace(_MainTex, v_uv, RRR);
}
