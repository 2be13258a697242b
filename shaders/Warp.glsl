// Displaces the lookup of _MainTex by _VectorMap: its red and green less 0.5, times _Intensity, is
// the offset in texture widths and heights (Intensity 1 moves by up to half the texture either
// way; a vector map of 0.5 gray moves nothing). The displaced lookup is bilinear and wraps across
// the edges, so tileable inputs stay tileable. _RRR 1 marks a single-channel main texture.
#include "KilnInput.glsl"
#include "KilnWrap.glsl"
#property texture _MainTex black
#property texture _VectorMap gray
#property float _Intensity 0
#property float _RRR 0

uniform sampler2D _MainTex;
uniform sampler2D _VectorMap;
uniform float _Intensity;
uniform float _RRR;
out vec4 fragColor;

#fragment
void main() {
  vec2 offset = (texture(_VectorMap, v_uv).rg - 0.5) * _Intensity;
  fragColor = KilnWidenGray(KilnSampleRepeat(_MainTex, v_uv + offset), _RRR > 0.5 ? 1 : 0);
}
