// Gaussian Blur: pass r blurs with the Gaussian of sigma = r / 3 pixels, r from 0 to 100. Up to
// radius 1 the pass is the whole blur; beyond it is the first stage, along x (KilnBlur.glsl): up
// to radius 23 texel by texel (KilnBlurTapsAxis), beyond resampling onto a coarser grid
// (KilnBlurAxis) with _BlurKernel = (sigma, 4 sigma, 0, r), as KBlurStages plans them.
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
  fragColor = KilnBlurTaps2D(_MainTex, _MainTex_TexelSize, v_uv, KILN_PASS, true, gray);
#elif KILN_PASS <= KILN_BLUR_GAUSSIAN_TAPS_MAX_RADIUS
  fragColor = KilnBlurTapsAxis(_MainTex, _MainTex_TexelSize, v_uv, ivec2(1, 0), KILN_PASS, true, gray);
#else
  fragColor = KilnBlurAxis(_MainTex, _MainTex_TexelSize, v_uv, vec2(1.0, 0.0), _BlurKernel.x, _BlurKernel.y, gray,
                           KilnBlurMaxPairs(int(_BlurKernel.w)));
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
