// Colours a gray input through a lookup texture of the gradient: the input's first channel times
// _Scale is the position t along the gradient, read at texel centres, so that t = 0 gives the
// first texel (the gradient's first key) and t = 1 the last texel (its last key) exactly. Beyond
// [0, 1] the lookup texture's wrap mode decides: clamp holds the end keys, repeat starts over,
// mirror runs back.
#property texture _MainTex black
#property texture _GradientTex white
#property float _Scale 1

uniform sampler2D _MainTex;
uniform sampler2D _GradientTex;
uniform float _Scale;
out vec4 fragColor;

#fragment
void main() {
  float t = texture(_MainTex, v_uv).r * _Scale;
  float width = float(textureSize(_GradientTex, 0).x);
  fragColor = texture(_GradientTex, vec2((t * (width - 1.0) + 0.5) / width, 0.5));
}
