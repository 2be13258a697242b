// A two-level result of a gray input: 1 where the value lies within [_ThresholdLow,
// _ThresholdHigh], 0 elsewhere. With _Mode 0 (Exclusive) the bounds themselves are outside,
// with _Mode 1 (Inclusive) inside; any other nonzero mode, which only a stored graph can hold,
// counts as Inclusive. The input is single-channel and read from its first channel; the target is
// single-channel too.
#include "KilnInput.glsl"
#property texture _MainTex black
#property float _ThresholdLow 0
#property float _ThresholdHigh 1
#property float _Mode 0
#pixel _MainTex

uniform sampler2D _MainTex;
uniform float _ThresholdLow;
uniform float _ThresholdHigh;
uniform float _Mode;

vec4 KilnPixel(vec4 c) {
  float v = c.r;
  bool inside = _Mode != 0.0 ? (v >= _ThresholdLow && v <= _ThresholdHigh)
                             : (v > _ThresholdLow && v < _ThresholdHigh);
  float result = inside ? 1.0 : 0.0;
  return vec4(result, result, result, 1.0);
}
