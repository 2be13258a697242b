// The engine's full-target copy: the source stretched over the target, sampled as the source's
// filter mode says, written unblended.
#property texture _MainTex white
#ztest always
#zwrite off

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  fragColor = texture(_MainTex, v_uv);
}
