// One gray value per pixel: the Rec. 709 (ITU-R BT.709) luma of the colour as stored,
// 0.2126 r + 0.7152 g + 0.0722 b, with no transfer function applied. The target is single-channel,
// so only the first channel is kept. A single-channel input is read as gray first and so passes
// unchanged; an unconnected input reads as black.
#include "KilnInput.glsl"
#property texture _MainTex black
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;

vec4 KilnPixel(vec4 c) {
  float y = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
  return vec4(y, y, y, 1.0);
}
