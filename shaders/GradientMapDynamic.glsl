// Colours a gray input through one line of the Gradient texture: pass 0 (Horizontal) reads the
// row at height _Slice, pass 1 (Vertical) the column at _Slice. The input's first channel, held to
// [0, 1], is the position along that line. Both positions run between the first and the last
// texel centre, so 0 reads the first texel of the line and 1 the last, and _Slice 0 the first
// line and 1 the last. With RRR the Gradient is single-channel and read as gray; without a Gradient
// the result is transparent black.
#include "KilnInput.glsl"
#property texture _MainTex black
#property texture _GradientTex black
#property float _Slice 0
#keywords RRR

uniform sampler2D _MainTex;
uniform sampler2D _GradientTex;
uniform float _Slice;
out vec4 fragColor;

#fragment
void main() {
  float t = texture(_MainTex, v_uv).r;
#if KILN_PASS == 0
  vec2 at = vec2(t, _Slice);
#else
  vec2 at = vec2(_Slice, t);
#endif
  vec2 size = vec2(textureSize(_GradientTex, 0));
  vec2 uv = (clamp(at, 0.0, 1.0) * (size - 1.0) + 0.5) / size;
  fragColor = KilnReadInput(_GradientTex, uv, RRR);
}

#pass Horizontal
#pass Vertical
