// A classic levels adjustment per channel. A control is In = (low, mid, high, 0) and
// Out = (outLow, outHigh, 0, 0), mid being the absolute midpoint: a value becomes
// t = clamp((v - low) / (high - low), 0, 1), bent by the gamma g = log(0.5) / log(m) that takes the
// midpoint's place m = (mid - low) / (high - low) to 0.5, and is mapped onto
// outLow + (outHigh - outLow) * t^g. m is held within [0.0001, 0.9999] so that g stays finite. A low
// above high inverts; a low equal to high is a step at low (the range counts as 1e-6).
// Red, green and blue go through the luminance control first, then through their own control,
// as the composite channel of image editors does; alpha goes through its own control only.
// The node works out each control's gamma once per draw (_GammaLuminance, and _Gamma for red,
// green, blue and alpha): a logarithm per pixel and control cost more than the rest. While the
// channels' own controls leave every value as it is, the node draws the pass Luminance, which
// only clamps them to [0, 1], as those controls do, and saves four powers per pixel.
#include "KilnInput.glsl"
#property texture _MainTex black
#property vector _InLuminance 0 0.5 1 0
#property vector _OutLuminance 0 1 0 0
#property vector _InRed 0 0.5 1 0
#property vector _OutRed 0 1 0 0
#property vector _InGreen 0 0.5 1 0
#property vector _OutGreen 0 1 0 0
#property vector _InBlue 0 0.5 1 0
#property vector _OutBlue 0 1 0 0
#property vector _InAlpha 0 0.5 1 0
#property vector _OutAlpha 0 1 0 0
#property float _GammaLuminance 1
#property vector _Gamma 1 1 1 1
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform vec4 _InLuminance;
uniform vec4 _OutLuminance;
uniform vec4 _InRed;
uniform vec4 _OutRed;
uniform vec4 _InGreen;
uniform vec4 _OutGreen;
uniform vec4 _InBlue;
uniform vec4 _OutBlue;
uniform vec4 _InAlpha;
uniform vec4 _OutAlpha;
uniform float _GammaLuminance;
uniform vec4 _Gamma;

float Level(float v, vec4 levelsIn, vec4 levelsOut, float gamma) {
  float range = levelsIn.z - levelsIn.x;
  if (abs(range) < 1e-6) range = range < 0.0 ? -1e-6 : 1e-6;
  float t = pow(clamp((v - levelsIn.x) / range, 0.0, 1.0), gamma);
  return levelsOut.x + (levelsOut.y - levelsOut.x) * t;
}

float Luminance(float v) { return Level(v, _InLuminance, _OutLuminance, _GammaLuminance); }

vec4 KilnPixel(vec4 c) {
#if KILN_PASS == 0
  return vec4(Level(Luminance(c.r), _InRed, _OutRed, _Gamma.r), Level(Luminance(c.g), _InGreen, _OutGreen, _Gamma.g),
              Level(Luminance(c.b), _InBlue, _OutBlue, _Gamma.b), Level(c.a, _InAlpha, _OutAlpha, _Gamma.a));
#else
  return clamp(vec4(Luminance(c.r), Luminance(c.g), Luminance(c.b), c.a), 0.0, 1.0);
#endif
}

#pass Levels
#pass Luminance
