// The stages of the blurs after their first, one per pass (KilnBlur.glsl), drawn by KBlurStages
// with a material of its own: _MainTex the stage's source (_RRR 1 when it is a single-channel
// input), _BlurAxis (1, 0) or (0, 1), _BlurKernel = (sigma, reach, block size, radius),
// _BlurBlocks the block means; TO_8_BITS when the target has 8 bits a channel.
#include "KilnInput.glsl"
#include "KilnBlur.glsl"
#property texture _MainTex black
#property texture _BlurBlocks black
#property float _RRR 0
#keywords TO_8_BITS

uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _BlurBlocks;
uniform float _RRR;
uniform vec2 _BlurAxis;
uniform vec4 _BlurKernel;
out vec4 fragColor;

#fragment
void main() {
  int gray = _RRR > 0.5 ? 1 : 0;
  int maxPairs = KilnBlurMaxPairs(int(_BlurKernel.w));
#if KILN_PASS == 0
  fragColor = KilnBlurAxis(_MainTex, _MainTex_TexelSize, v_uv, _BlurAxis, _BlurKernel.x, _BlurKernel.y, gray,
                           maxPairs);
#elif KILN_PASS == 1
  fragColor = KilnBlurBSpline(_MainTex, _MainTex_TexelSize, v_uv);
#elif KILN_PASS == 2
  fragColor = KilnBlurBlocks(_MainTex, _MainTex_TexelSize, v_uv, _BlurAxis, _BlurKernel.z, gray);
#elif KILN_PASS == 3
  fragColor = KilnBlurBoxWithBlocks(_MainTex, _MainTex_TexelSize, _BlurBlocks, v_uv, _BlurAxis, _BlurKernel.w,
                                    _BlurKernel.z, gray, maxPairs);
#elif KILN_PASS <= 8
  fragColor = KilnBlurTapsAxis(_MainTex, _MainTex_TexelSize, v_uv, ivec2(0, 1), KILN_PASS - 2, false, gray);
#else
  int radius = KILN_PASS - 7;
  fragColor = KilnBlurTapsAxisTo(_MainTex, _MainTex_TexelSize, v_uv, ivec2(0, 1), radius, true, gray,
                                 TO_8_BITS != 0 ? KilnBlurTapsReachTo8Bits(radius) : KilnBlurTapsReach(radius, true));
#endif
}

#pass Axis
#pass BSpline
#pass BlockMeans
#pass BoxWithBlocks
// Passes 4 to 8, the box of radius 2 to 6, and 9 to 30, the Gaussian of radius 2 to 23, along y
// texel by texel (the kernel a constant of the pass, so that the compiler works out the weights).
#pass BoxTaps2
#pass BoxTaps3
#pass BoxTaps4
#pass BoxTaps5
#pass BoxTaps6
#pass GaussianTaps2
#pass GaussianTaps3
#pass GaussianTaps4
#pass GaussianTaps5
#pass GaussianTaps6
#pass GaussianTaps7
#pass GaussianTaps8
#pass GaussianTaps9
#pass GaussianTaps10
#pass GaussianTaps11
#pass GaussianTaps12
#pass GaussianTaps13
#pass GaussianTaps14
#pass GaussianTaps15
#pass GaussianTaps16
#pass GaussianTaps17
#pass GaussianTaps18
#pass GaussianTaps19
#pass GaussianTaps20
#pass GaussianTaps21
#pass GaussianTaps22
#pass GaussianTaps23
