// Fenmark's sky: a full-screen quad at the far plane, drawn after the opaque world so that only
// the pixels nothing covers are shaded. Each vertex carries its view ray; across a quad on the far
// plane the ray is linear in screen position, so the interpolated ray is exact.
#property vector _CameraPos
#property vector _SunDir 0 1 0 0
#property vector _SunColor 1 1 1 0
#property vector _ZenithColor
#property vector _HorizonColor
#ztest lequal
#zwrite off

#shared
uniform vec4 _CameraPos;
uniform vec4 _SunDir;
uniform vec4 _SunColor;
uniform vec4 _ZenithColor;
uniform vec4 _HorizonColor;

vec3 Sky(vec3 dir) {
  float up = max(dir.y, 0.0);
  vec3 sky = mix(_HorizonColor.rgb, _ZenithColor.rgb, pow(up, 0.45));
  float sun = max(dot(dir, _SunDir.xyz), 0.0);
  sky += _SunColor.rgb * (smoothstep(0.99955, 0.9998, sun) * 6.0 + pow(sun, 300.0) * 0.35 + pow(sun, 12.0) * 0.25);
  return mix(sky, _HorizonColor.rgb * 0.8, clamp(-dir.y * 4.0, 0.0, 1.0));
}

#vertex
layout(location = 0) in vec3 a_Position;
uniform mat4 _ClipToWorld;
out vec3 v_Ray;
void main() {
  vec2 ndc = a_Position.xy * 2.0 - 1.0;
  vec4 far = _ClipToWorld * vec4(ndc, 1.0, 1.0);
  v_Ray = far.xyz / far.w - _CameraPos.xyz;
  gl_Position = vec4(ndc, 1.0, 1.0);
}

#fragment
in vec3 v_Ray;
out vec4 o_Color;
void main() { o_Color = vec4(Sky(normalize(v_Ray)), 1.0); }
