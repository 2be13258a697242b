// Fenmark's sea: a displaced grid shaded with the sky it reflects, the sun's glint and haze.
#property vector _CameraPos
#property vector _SunDir 0 1 0 0
#property vector _SunColor 1 1 1 0
#property vector _ZenithColor
#property vector _HorizonColor
#property color _DeepColor 0.02 0.11 0.16 1
#property color _ShallowColor 0.07 0.32 0.36 1
#property vector _RippleShift
#property vector _RipplePhase
#property float _FogDensity 0.006
#property texture _DetailTex gray
#property float _DetailScale 0.125
#keywords WATER_TEXTURE
#ztest lequal
#zwrite on

#shared
uniform vec4 _CameraPos;
uniform vec4 _SunDir;
uniform vec4 _SunColor;
uniform vec4 _ZenithColor;
uniform vec4 _HorizonColor;

#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec3 a_Normal;
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToClip;
out vec3 v_World;
out vec3 v_Normal;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  v_World = world.xyz;
  v_Normal = mat3(_ObjectToWorld) * a_Normal;
  gl_Position = _WorldToClip * world;
}

#fragment
in vec3 v_World;
in vec3 v_Normal;
out vec4 o_Color;
uniform vec4 _DeepColor;
uniform vec4 _ShallowColor;
uniform vec4 _RippleShift;
uniform vec4 _RipplePhase;
uniform float _FogDensity;
uniform sampler2D _DetailTex;
uniform float _DetailScale;

vec3 Sky(vec3 dir) {
  vec3 sky = mix(_HorizonColor.rgb, _ZenithColor.rgb, pow(max(dir.y, 0.0), 0.45));
  float sun = max(dot(dir, _SunDir.xyz), 0.0);
  return sky + _SunColor.rgb * pow(sun, 12.0) * 0.25;
}

// The ripples the grid is too coarse to carry, as a slope that tilts the normal. A texture (red
// and green: the slope, 0.5 flat) takes the place of the computed ripples when one is given.
vec2 DetailSlope(vec2 p) {
#ifdef WATER_TEXTURE
  vec2 uv = p * _DetailScale;
  vec2 a = texture(_DetailTex, uv + _RippleShift.xy).xy * 2.0 - 1.0;
  vec2 b = texture(_DetailTex, uv * 1.7 + _RippleShift.zw).xy * 2.0 - 1.0;
  return (a + b) * 0.15;
#else
  vec2 slope = vec2(0.8, 0.6) * cos(dot(p, vec2(3.1, 2.3)) - _RipplePhase.x) * 0.05;
  slope += vec2(-0.5, 0.85) * cos(dot(p, vec2(-2.2, 3.9)) - _RipplePhase.y) * 0.04;
  slope += vec2(0.95, -0.3) * cos(dot(p, vec2(6.7, -2.1)) - _RipplePhase.z) * 0.03;
  slope += vec2(0.2, 0.98) * cos(dot(p, vec2(1.3, 8.4)) - _RipplePhase.w) * 0.02;
  return slope;
#endif
}

void main() {
  vec3 toEye = _CameraPos.xyz - v_World;
  float distance = length(toEye);
  vec3 v = toEye / distance;
  // Far away a pixel covers many ripples: they fade out.
  vec2 slope = DetailSlope(v_World.xz) / (1.0 + distance * 0.05);
  vec3 n = normalize(normalize(v_Normal) + vec3(-slope.x, 0.0, -slope.y));
  float facing = max(dot(n, v), 0.0);
  float fresnel = 0.02 + 0.98 * pow(1.0 - facing, 5.0);
  vec3 r = reflect(-v, n);
  r.y = abs(r.y);
  float lit = max(dot(n, _SunDir.xyz), 0.0);
  vec3 body = mix(_DeepColor.rgb, _ShallowColor.rgb, clamp(0.35 + 0.65 * (1.0 - facing), 0.0, 1.0));
  vec3 color = mix(body * (0.45 + 0.55 * lit), Sky(r), fresnel);
  color += _SunColor.rgb * pow(max(dot(r, _SunDir.xyz), 0.0), 320.0) * 3.0;
  float fog = 1.0 - exp(-distance * _FogDensity);
  o_Color = vec4(mix(color, _HorizonColor.rgb, fog), 1.0);
}
