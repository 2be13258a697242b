// Channels Shuffle: output channel k (red, green, blue, alpha) takes channel (s mod 4) of input
// (s div 4), s being component k of _ChannelSource (0 to 7: R0, G0, B0, A0, R1, G1, B1, A1). Gray
// inputs are widened first (RRR_0, RRR_1); unconnected inputs read as transparent black.
#include "KilnInput.glsl"
#property texture _Texture0 black
#property texture _Texture1 black
#property vector _ChannelSource 0 1 2 3
#keywords RRR_0 RRR_1
#pixel _Texture0:RRR_0 _Texture1:RRR_1

uniform sampler2D _Texture0;
uniform sampler2D _Texture1;
uniform vec4 _ChannelSource;

float Pick(vec4 texel0, vec4 texel1, float source) {
  int s = int(floor(source + 0.5));
  return s < 4 ? texel0[s] : texel1[s - 4];
}

vec4 KilnPixel(vec4 texel0, vec4 texel1) {
  return vec4(Pick(texel0, texel1, _ChannelSource.x), Pick(texel0, texel1, _ChannelSource.y),
              Pick(texel0, texel1, _ChannelSource.z), Pick(texel0, texel1, _ChannelSource.w));
}
