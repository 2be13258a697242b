// Fenmark's solid objects: sunlight, sky light and the sea's haze; a band of a second colour
// between two heights of the object.
#property vector _CameraPos
#property vector _SunDir 0 1 0 0
#property vector _SunColor 1 1 1 0
#property vector _ZenithColor
#property vector _HorizonColor
#property color _Color 1 1 1 1
#property color _BandColor 1 1 1 1
#property vector _Band 2 2 0 0
#property float _FogDensity 0.006
#ztest lequal
#zwrite on

#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec3 a_Normal;
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToClip;
out vec3 v_World;
out vec3 v_Normal;
out float v_Height;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  v_World = world.xyz;
  v_Normal = mat3(_ObjectToWorld) * a_Normal;
  v_Height = a_Position.y;
  gl_Position = _WorldToClip * world;
}

#fragment
in vec3 v_World;
in vec3 v_Normal;
in float v_Height;
out vec4 o_Color;
uniform vec4 _CameraPos;
uniform vec4 _SunDir;
uniform vec4 _SunColor;
uniform vec4 _ZenithColor;
uniform vec4 _HorizonColor;
uniform vec4 _Color;
uniform vec4 _BandColor;
uniform vec4 _Band;
uniform float _FogDensity;
void main() {
  vec3 n = normalize(v_Normal);
  vec3 albedo = (v_Height > _Band.x && v_Height < _Band.y) ? _BandColor.rgb : _Color.rgb;
  vec3 sky = mix(_HorizonColor.rgb, _ZenithColor.rgb, 0.5 + 0.5 * n.y);
  vec3 color = albedo * (_SunColor.rgb * max(dot(n, _SunDir.xyz), 0.0) + sky * 0.45);
  float fog = 1.0 - exp(-length(_CameraPos.xyz - v_World) * _FogDensity);
  o_Color = vec4(mix(color, _HorizonColor.rgb, fog), 1.0);
}
