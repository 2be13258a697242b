// Blend Src Dst: pass Copy writes the bound input (the background) unblended; pass Blend draws the
// bound input (the foreground, the source s) over the target (the destination d) with the GPU's
// blend state read from the material's six numbers. Pass BlendInShader computes what pass Blend
// means, in the shader, from the source and _Destination, a copy of the destination; the node
// uses it where GL 3.3 cannot blend so itself. There colour (rgb) follows _ColorOps with the
// factors _SrcColor and _DstColor, and alpha follows _AlphaOps with _SrcAlpha and _DstAlpha:
//
//   0-2 add, subtract, reverse subtract   s * sf + d * df, s * sf - d * df, d * df - s * sf
//   3-4 min, max                          min(s, d), max(s, d); the factors are ignored, as GPUs do
//   5-20 logical operations               on each channel as an 8-bit number, round(255 clamp(v, 0, 1)),
//                                         the result n / 255 (what GL does on an 8-bit target)
//   21-35 advanced operations             as GL_KHR_blend_equation_advanced: with s, d taken as
//                                         premultiplied, cs = s.rgb / s.a, cd = d.rgb / d.a (0 where the
//                                         alpha is 0), rgb = f(cs, cd) sa da + cs sa (1 - da) +
//                                         cd da (1 - sa) and alpha sa + da - sa da; f is the W3C
//                                         "Compositing and Blending Level 1" function of the mode
//
// Factors, numbered as render state numbers them: 0 zero, 1 one, 2 d, 3 s, 4 1 - d, 5 s.a, 6 1 - s,
// 7 d.a, 8 1 - d.a, 9 (min(s.a, 1 - d.a) for rgb, 1 for alpha), 10 1 - s.a. Nothing is clamped, as
// on a float target. Unconnected inputs read as transparent black.
#include "KilnInput.glsl"
#include "KilnBlendModes.glsl"
#property texture _MainTex black
#property texture _Destination black
#property float _SrcColor 5
#property float _DstColor 10
#property float _SrcAlpha 5
#property float _DstAlpha 10
#property float _ColorOps 0
#property float _AlphaOps 0
#keywords RRR

uniform sampler2D _MainTex;
uniform sampler2D _Destination;
uniform float _SrcColor;
uniform float _DstColor;
uniform float _SrcAlpha;
uniform float _DstAlpha;
uniform float _ColorOps;
uniform float _AlphaOps;
out vec4 fragColor;

#fragment
vec4 Factor(int factor, vec4 s, vec4 d) {
  if (factor == 0) return vec4(0.0);
  if (factor == 2) return d;
  if (factor == 3) return s;
  if (factor == 4) return 1.0 - d;
  if (factor == 5) return vec4(s.a);
  if (factor == 6) return 1.0 - s;
  if (factor == 7) return vec4(d.a);
  if (factor == 8) return vec4(1.0 - d.a);
  if (factor == 9) return vec4(vec3(min(s.a, 1.0 - d.a)), 1.0);
  if (factor == 10) return vec4(1.0 - s.a);
  return vec4(1.0);
}

ivec4 Byte(vec4 v) { return ivec4(floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5)); }

vec4 Logical(int op, vec4 source, vec4 destination) {
  ivec4 s = Byte(source);
  ivec4 d = Byte(destination);
  ivec4 r = ivec4(0);
  if (op == 6) r = ivec4(255);
  if (op == 7) r = s;
  if (op == 8) r = ~s;
  if (op == 9) r = d;
  if (op == 10) r = ~d;
  if (op == 11) r = s & d;
  if (op == 12) r = ~(s & d);
  if (op == 13) r = s | d;
  if (op == 14) r = ~(s | d);
  if (op == 15) r = s ^ d;
  if (op == 16) r = ~(s ^ d);
  if (op == 17) r = s & ~d;
  if (op == 18) r = ~s & d;
  if (op == 19) r = s | ~d;
  if (op == 20) r = ~s | d;
  return vec4(r & 255) / 255.0;
}

vec3 AdvancedFunction(int op, vec3 cs, vec3 cd) {
  if (op == 21) return KilnBlendMultiply(cd, cs);
  if (op == 22) return KilnBlendScreen(cd, cs);
  if (op == 23) return KilnBlendOverlay(cd, cs);
  if (op == 24) return KilnBlendDarken(cd, cs);
  if (op == 25) return KilnBlendLighten(cd, cs);
  if (op == 26) return KilnBlendColorDodge(cd, cs);
  if (op == 27) return KilnBlendColorBurn(cd, cs);
  if (op == 28) return KilnBlendHardLight(cd, cs);
  if (op == 29) return KilnBlendSoftLight(cd, cs);
  if (op == 30) return KilnBlendDifference(cd, cs);
  if (op == 31) return KilnBlendExclusion(cd, cs);
  if (op == 32) return KilnBlendHue(cd, cs);
  if (op == 33) return KilnBlendSaturation(cd, cs);
  if (op == 34) return KilnBlendColor(cd, cs);
  return KilnBlendLuminosity(cd, cs);
}

vec4 Advanced(int op, vec4 s, vec4 d) {
  vec3 cs = s.a != 0.0 ? s.rgb / s.a : vec3(0.0);
  vec3 cd = d.a != 0.0 ? d.rgb / d.a : vec3(0.0);
  float both = s.a * d.a;
  float sourceOnly = s.a * (1.0 - d.a);
  float destinationOnly = d.a * (1.0 - s.a);
  return vec4(AdvancedFunction(op, cs, cd) * both + cs * sourceOnly + cd * destinationOnly,
              both + sourceOnly + destinationOnly);
}

// Operation `op` with the factors `sourceFactor` and `destinationFactor`, on all four channels.
vec4 Operate(int op, vec4 s, vec4 d, int sourceFactor, int destinationFactor) {
  if (op >= 21) return Advanced(op, s, d);
  if (op >= 5) return Logical(op, s, d);
  if (op == 3) return min(s, d);
  if (op == 4) return max(s, d);
  vec4 weightedS = s * Factor(sourceFactor, s, d);
  vec4 weightedD = d * Factor(destinationFactor, s, d);
  if (op == 1) return weightedS - weightedD;
  if (op == 2) return weightedD - weightedS;
  return weightedS + weightedD;
}

int Number(float value) { return int(floor(value + 0.5)); }

void main() {
  vec4 s = KilnReadInput(_MainTex, v_uv, RRR);
#if KILN_PASS == 2
  vec4 d = texture(_Destination, v_uv);
  vec4 color = Operate(Number(_ColorOps), s, d, Number(_SrcColor), Number(_DstColor));
  vec4 alpha = Operate(Number(_AlphaOps), s, d, Number(_SrcAlpha), Number(_DstAlpha));
  fragColor = vec4(color.rgb, alpha.a);
#else
  fragColor = s;
#endif
}

#pass Copy
#pass Blend
#blend [_SrcColor] [_DstColor] [_SrcAlpha] [_DstAlpha]
#blendop [_ColorOps] [_AlphaOps]
#pass BlendInShader
