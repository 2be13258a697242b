// Fenmark's sky: a full-screen quad under the unit projection; each pixel becomes a view ray.
#property vector _CameraPos
#property vector _SunDir 0 1 0 0
#property vector _SunColor 1 1 1 0
#property vector _ZenithColor
#property vector _HorizonColor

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
  sky += _SunColor.rgb * (pow(sun, 900.0) * 6.0 + pow(sun, 12.0) * 0.25);
  return mix(sky, _HorizonColor.rgb * 0.8, clamp(-dir.y * 4.0, 0.0, 1.0));
}

#fragment
uniform mat4 _ClipToWorld;
out vec4 o_Color;
void main() {
  vec4 far = _ClipToWorld * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  o_Color = vec4(Sky(normalize(far.xyz / far.w - _CameraPos.xyz)), 1.0);
}
