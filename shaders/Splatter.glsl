// One instance of the shape composited over the target (which holds the background and the
// instances drawn before it): colour of _ShapeTex, a single-channel shape read as gray under RRR,
// with alpha _ShapeTex.a * _ShapeAlpha.r, blended "over" (src alpha, one minus src alpha; alpha
// accumulates as a + dst.a (1 - a)). When a shift is set the colour, clamped to [0, 1], is turned
// into hue, saturation and lightness (KilnHsl.glsl): the hue turns by _HueShift half-turns
// (_HueShift * 180 degrees) and wraps, saturation and lightness move by _SaturationShift and
// _LightnessShift and are clamped to [0, 1]. Without shifts the colour is drawn as it is. An
// unconnected shape is transparent black (nothing shows); an unconnected alpha is 1.
#include "KilnInput.glsl"
#include "KilnHsl.glsl"
#property texture _ShapeTex black
#property texture _ShapeAlpha white
#property float _HueShift 0
#property float _SaturationShift 0
#property float _LightnessShift 0
#keywords RRR
#blend srcalpha oneminussrcalpha one oneminussrcalpha

uniform sampler2D _ShapeTex;
uniform sampler2D _ShapeAlpha;
uniform float _HueShift;
uniform float _SaturationShift;
uniform float _LightnessShift;
out vec4 fragColor;

#fragment
void main() {
  vec4 shape = KilnReadInput(_ShapeTex, v_uv, RRR);
  vec3 rgb = shape.rgb;
  if (_HueShift != 0.0 || _SaturationShift != 0.0 || _LightnessShift != 0.0) {
    vec3 hsl = KilnRgbToHsl(clamp(rgb, 0.0, 1.0));
    hsl.x = fract(hsl.x + 0.5 * _HueShift);
    hsl.yz = clamp(hsl.yz + vec2(_SaturationShift, _LightnessShift), 0.0, 1.0);
    rgb = KilnHslToRgb(hsl);
  }
  fragColor = vec4(rgb, shape.a * texture(_ShapeAlpha, v_uv).r);
}
