// Lights _MainTex by the slope of _HeightMap. The slope is the central difference of the height
// map's first channel, neighbours read across the edges by wrapping, in height per texture width
// (so the look does not change with resolution). The light comes from _LightDirection (angle 0
// from the right, 90 from the top): a slope facing it, descending towards the light, takes the
// highlight colour and one facing away the shadow colour, by _Intensity times the slope along the
// light, at most fully; the colour's alpha scales how much. The input's alpha is kept.
#include "KilnInput.glsl"
#include "KilnWrap.glsl"
#property texture _MainTex black
#property texture _HeightMap black
#property vector _LightDirection 1 0 0 0
#property float _Intensity 0.1
#property color _HighlightColor 1 1 1 1
#property color _ShadowColor 0 0 0 1
#keywords RRR

uniform sampler2D _MainTex;
uniform sampler2D _HeightMap;
uniform vec4 _LightDirection;
uniform float _Intensity;
uniform vec4 _HighlightColor;
uniform vec4 _ShadowColor;
out vec4 fragColor;

#fragment
void main() {
  vec2 slope = KilnHeightSlope(_HeightMap, v_uv);
  float light = -_Intensity * dot(slope, _LightDirection.xy);
  vec4 tint = light >= 0.0 ? _HighlightColor : _ShadowColor;
  vec4 c = KilnReadInputInPlace(_MainTex, v_uv, RRR);
  fragColor = vec4(mix(c.rgb, tint.rgb, min(abs(light), 1.0) * tint.a), c.a);
}
