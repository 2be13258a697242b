// Every channel remapped through lookup rows of its curves: red, green and blue through _CurveRGB
// and then through their own curve (_CurveR, _CurveG, _CurveB), the composite first as in the
// curves tools of image editors; alpha through _CurveA alone. A row holds a curve sampled at
// i / (width - 1); a value is looked up at its place along the row, clamped to [0, 1], and
// interpolated linearly between the two samples around it. The interpolation is done here from
// two texel fetches rather than by the sampler, because four-channel float textures are not
// filterable on GLES 3.0 devices. Curve values outside [0, 1] pass unclamped.
#include "KilnInput.glsl"
#property texture _MainTex black
#property texture _CurveRGB white
#property texture _CurveR white
#property texture _CurveG white
#property texture _CurveB white
#property texture _CurveA white
#keywords RRR
#pixel _MainTex:RRR

uniform sampler2D _MainTex;
uniform sampler2D _CurveRGB;
uniform sampler2D _CurveR;
uniform sampler2D _CurveG;
uniform sampler2D _CurveB;
uniform sampler2D _CurveA;

float Lookup(sampler2D curve, float v) {
  int last = textureSize(curve, 0).x - 1;
  float x = clamp(v, 0.0, 1.0) * float(last);
  int i = min(int(x), last);
  float a = texelFetch(curve, ivec2(i, 0), 0).r;
  float b = texelFetch(curve, ivec2(min(i + 1, last), 0), 0).r;
  return a + (b - a) * (x - float(i));
}

vec4 KilnPixel(vec4 c) {
  return vec4(Lookup(_CurveR, Lookup(_CurveRGB, c.r)), Lookup(_CurveG, Lookup(_CurveRGB, c.g)),
              Lookup(_CurveB, Lookup(_CurveRGB, c.b)), Lookup(_CurveA, c.a));
}
