// Blend: the Foreground blended onto the Background. The pass is the colour blend mode: Normal
// (the foreground), Add (b + f), Subtract (b - f), Multiply, Divide (b / f; where f is 0 the result
// is 1 for b > 0 and 0 otherwise, never NaN or infinity), Screen, Overlay, Hard Light, Soft Light,
// Max (Lighten) and Min (Darken). Add, Subtract and Divide are plain arithmetic; the others are the
// separable blend functions of the W3C "Compositing and Blending Level 1" recommendation, applied
// to the colours as they are (the background's alpha does not weaken them).
//
// Opacity times the Mask's value (its red channel; 1 while unconnected) is the weight w of the
// foreground's contribution. With B the blended colour and b, f the inputs, _AlphaMode decides:
//
//   _AlphaMode          colour                    alpha
//   0 One               mix(b.rgb, B, w)          1
//   1 FromBackground    mix(b.rgb, B, w)          b.a
//   2 FromForeground    mix(b.rgb, B, w)          f.a
//   3 Fade              mix(b.rgb, B, w)          mix(b.a, f.a, w)
//   4 Premultiply       mix(b.rgb, B, w * f.a)    b.a + w * f.a * (1 - b.a)   (source-over)
//
// Unconnected colour inputs read as transparent black. Results are not clamped: 8-bit targets
// clamp them, float targets keep them.
#include "KilnInput.glsl"
#include "KilnBlendModes.glsl"
#property texture _Background black
#property texture _Foreground black
#property texture _Mask white
#property float _Opacity 1
#property float _AlphaMode 0
#keywords BG_RRR FG_RRR
#pixel _Background:BG_RRR _Foreground:FG_RRR _Mask

uniform sampler2D _Background;
uniform sampler2D _Foreground;
uniform sampler2D _Mask;
uniform float _Opacity;
uniform float _AlphaMode;

vec3 BlendColor(vec3 b, vec3 f) {
#if KILN_PASS == 0
  return f;
#elif KILN_PASS == 1
  return b + f;
#elif KILN_PASS == 2
  return b - f;
#elif KILN_PASS == 3
  return KilnBlendMultiply(b, f);
#elif KILN_PASS == 4
  return mix(b / f, vec3(greaterThan(b, vec3(0.0))), equal(f, vec3(0.0)));
#elif KILN_PASS == 5
  return KilnBlendScreen(b, f);
#elif KILN_PASS == 6
  return KilnBlendOverlay(b, f);
#elif KILN_PASS == 7
  return KilnBlendHardLight(b, f);
#elif KILN_PASS == 8
  return KilnBlendSoftLight(b, f);
#elif KILN_PASS == 9
  return KilnBlendLighten(b, f);
#else
  return KilnBlendDarken(b, f);
#endif
}

vec4 KilnPixel(vec4 b, vec4 f, vec4 mask) {
  float w = _Opacity * mask.r;
  int mode = int(_AlphaMode + 0.5);
  float colorWeight = mode == 4 ? w * f.a : w;
  float alpha = 1.0;
  if (mode == 1) alpha = b.a;
  if (mode == 2) alpha = f.a;
  if (mode == 3) alpha = b.a + (f.a - b.a) * w;
  if (mode == 4) alpha = b.a + colorWeight * (1.0 - b.a);
  return vec4(b.rgb + (BlendColor(b.rgb, f.rgb) - b.rgb) * colorWeight, alpha);
}

#pass Normal
#pass Add
#pass Subtract
#pass Multiply
#pass Divide
#pass Screen
#pass Overlay
#pass HardLight
#pass SoftLight
#pass Max
#pass Min
