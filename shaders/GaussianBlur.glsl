// Gaussian Blur: pass r blurs with the Gaussian of sigma = r / 3 pixels, r from 0 to 100. Up to
// radius 2 the pass is the whole blur; beyond it is the first stage, along x (KilnBlur.glsl):
// _BlurKernel = (sigma, reach, 0, r) as KBlurStages plans it, sigma = r / 3 and reach r on the
// image's grid, a smaller sigma and 3.5 sigma when it resamples to a coarser one.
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
#if KILN_PASS <= KILN_BLUR_2D_MAX_RADIUS
  fragColor = KilnBlur2D(_MainTex, _MainTex_TexelSize, v_uv, KILN_PASS, true, gray);
#else
  fragColor = KilnBlurAxis(_MainTex, _MainTex_TexelSize, v_uv, vec2(1.0, 0.0), _BlurKernel.x, _BlurKernel.y, true,
                           gray, KilnBlurMaxPairs(int(_BlurKernel.w)));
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
