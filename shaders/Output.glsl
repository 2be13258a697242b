// A graph result: the input copied, a single-channel input widened to gray. An unconnected input
// reads as transparent black.
#property texture _MainTex black
#keywords RRR

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  vec4 c = texture(_MainTex, v_uv);
#ifdef RRR
  c = vec4(c.rrr, c.a);
#endif
  fragColor = c;
}
