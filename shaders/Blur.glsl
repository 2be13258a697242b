// Blur: pass r averages the (2r + 1) x (2r + 1) pixels around each pixel (a box of radius r),
// r from 0 to 100; see KilnBlur.glsl for the stages.
// _RRR (1 or 0) says that _MainTex is single-channel; the stage uniforms come from KBlurStages:
// _BlurStage 0 both axes at once, 1 one axis (_BlurAxis) with _BlurKernel = (sigma, reach, 0, 0),
// 2 the B-spline reconstruction, 3 block means and 4 the box through them (block size in
// _BlurKernel.z, the means in _BlurBlocks).
#include "KilnInput.glsl"
#include "KilnBlur.glsl"
#property texture _MainTex black
#property texture _BlurBlocks black
#property float _RRR 0

uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform sampler2D _BlurBlocks;
uniform float _RRR;
uniform int _BlurStage;
uniform vec2 _BlurAxis;
uniform vec4 _BlurKernel;
out vec4 fragColor;

#fragment
void main() {
  const int gaussian = 0;
  int gray = _RRR > 0.5 ? 1 : 0;
  if (_BlurStage == 0)
    fragColor = KilnBlur2D(_MainTex, _MainTex_TexelSize, v_uv, gaussian, gray);
  else if (_BlurStage == 1)
    fragColor = KilnBlurAxis(_MainTex, _MainTex_TexelSize, v_uv, _BlurAxis, _BlurKernel.x, _BlurKernel.y, gaussian, gray);
  else if (_BlurStage == 2)
    fragColor = KilnBlurBSpline(_MainTex, _MainTex_TexelSize, v_uv);
  else if (_BlurStage == 3)
    fragColor = KilnBlurBlocks(_MainTex, _MainTex_TexelSize, v_uv, _BlurAxis, _BlurKernel.z, gray);
  else
    fragColor = KilnBlurBoxWithBlocks(_MainTex, _MainTex_TexelSize, _BlurBlocks, v_uv, _BlurAxis, _BlurKernel.z, gray);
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
