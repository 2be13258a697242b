// Colours a gray input through a lookup texture of the gradient: the input's first channel times
// _Scale is the position t along the gradient, read at texel centres, so that t = 0 gives the
// first texel (the gradient's first key) and t = 1 the last texel (its last key) exactly. Beyond
// [0, 1] the lookup texture's wrap mode decides: clamp holds the end keys, repeat starts over,
// mirror runs back.
#include "KilnInput.glsl"
#property texture _MainTex black
#property texture _GradientTex white
#property float _Scale 1
#pixel _MainTex

uniform sampler2D _MainTex;
uniform sampler2D _GradientTex;
uniform float _Scale;

vec4 KilnPixel(vec4 c) {
  float t = c.r * _Scale;
  float width = float(textureSize(_GradientTex, 0).x);
  return texture(_GradientTex, vec2((t * (width - 1.0) + 0.5) / width, 0.5));
}
