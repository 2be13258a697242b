// Blur: pass r averages the (2r + 1) x (2r + 1) pixels around each pixel (a box of radius r), r
// from 0 to 100. Up to radius 1 the pass is the whole blur; beyond it is the first stage, the box
// along x (KilnBlur.glsl): up to radius 6 texel by texel (KilnBlurTapsAxis), beyond through the
// block means in _BlurBlocks: _BlurKernel = (0, 0, block, r), block 1 with the input itself in
// _BlurBlocks for a direct sum, as KBlurStages plans it.
// _RRR (1 or 0) says that _MainTex is single-channel.
#include "KilnInput.glsl"
#include "KilnBlur.glsl"
#property texture _MainTex black
#property texture _BlurBlocks black
#property float _RRR 0

uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _BlurBlocks;
uniform float _RRR;
uniform vec4 _BlurKernel;
out vec4 fragColor;

#fragment
void main() {
  int gray = _RRR > 0.5 ? 1 : 0;
#if KILN_PASS <= 1
  fragColor = KilnBlurTaps2D(_MainTex, _MainTex_TexelSize, v_uv, KILN_PASS, false, gray);
#elif KILN_PASS <= KILN_BLUR_TAPS_MAX_RADIUS
  fragColor = KilnBlurTapsAxis(_MainTex, _MainTex_TexelSize, v_uv, ivec2(1, 0), KILN_PASS, false, gray);
#else
  fragColor = KilnBlurBoxWithBlocks(_MainTex, _MainTex_TexelSize, _BlurBlocks, v_uv, vec2(1.0, 0.0),
                                    float(KILN_PASS), _BlurKernel.z, gray, KilnBlurMaxPairs(int(_BlurKernel.w)));
#endif
}

// One pass per radius, 0 to 100.
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
#pass
