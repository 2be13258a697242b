// The 3D preview of a graph's maps on a mesh: displaced along its normals by "_HeightMap", shaded
// with "_AlbedoMap" and the tangent-space "_NormalMap" under two directional lights. Light adds up
// in linear values; what is written is sRGB-encoded, for a display.
//
// The mesh arrives already subdivided on the CPU by "_TessellationLevel" (GLSL 330 and ES 3.00 have
// no tessellation stage); displacement happens here, per vertex. Unbound maps sample their
// defaults: gray albedo, the flat normal (0.5, 0.5, 1) and zero height.
#include "KilnColor.glsl"
#property texture _AlbedoMap gray
#property texture _NormalMap bump
#property texture _HeightMap black
#property float _DisplacementStrength 1
#property int _TessellationLevel 16
#property float _DisplacementScale 0.05
#property color _Light0_Color 1 1 1 1
#property float _Light0_Intensity 1
#property vector _Light0_Direction 0 -1 0 0
#property color _Light1_Color 1 1 1 1
#property float _Light1_Intensity 0
#property vector _Light1_Direction 0 1 0 0
#property float _Ambient 0.03
#property float _Cull 0
#ztest lequal
#zwrite on
// Meshes whose far side never shows cull it (2); the others draw both sides (0).
#cull [_Cull]

// _ObjectToWorld scales uniformly, so it turns normals and tangents as it turns positions.
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToClip;
uniform vec4 _CameraPos;
uniform sampler2D _HeightMap;
uniform float _DisplacementStrength;
// World units a height of 1 moves the surface at full strength.
uniform float _DisplacementScale;

#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_TexCoord0;
layout(location = 2) in vec3 a_Normal;
layout(location = 4) in vec4 a_Tangent;
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Tangent;
out vec2 v_UV;
// The lights' colours times their intensities, linear: the same for every fragment.
flat out vec3 v_Light0;
flat out vec3 v_Light1;
uniform vec4 _Light0_Color;
uniform float _Light0_Intensity;
uniform vec4 _Light1_Color;
uniform float _Light1_Intensity;
void main() {
  v_Light0 = KilnSrgbToLinear(_Light0_Color.rgb) * _Light0_Intensity;
  v_Light1 = KilnSrgbToLinear(_Light1_Color.rgb) * _Light1_Intensity;
  vec3 normal = normalize(mat3(_ObjectToWorld) * a_Normal);
  float height = textureLod(_HeightMap, a_TexCoord0.xy, 0.0).r;
  vec3 world = (_ObjectToWorld * vec4(a_Position, 1.0)).xyz;
  world += normal * (height * _DisplacementStrength * _DisplacementScale);
  v_World = world;
  v_Normal = normal;
  v_Tangent = vec4(mat3(_ObjectToWorld) * a_Tangent.xyz, a_Tangent.w);
  v_UV = a_TexCoord0.xy;
  gl_Position = _WorldToClip * vec4(world, 1.0);
}

#fragment
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Tangent;
in vec2 v_UV;
flat in vec3 v_Light0;
flat in vec3 v_Light1;
out vec4 o_Color;
uniform sampler2D _AlbedoMap;
uniform sampler2D _NormalMap;
uniform vec4 _Light0_Direction;
uniform vec4 _Light1_Direction;
uniform float _Ambient;

// Lambert diffuse and a dielectric's normalised Blinn-Phong highlight of exponent 48 (raised by
// squaring: pow costs a CPU driver dearly). `direction` is the way the light travels.
vec3 DirectionalLight(vec3 n, vec3 toEye, vec3 albedo, vec3 light, vec3 direction) {
  vec3 toLight = -direction;
  float diffuse = max(dot(n, toLight), 0.0);
  vec3 halfway = toLight + toEye;
  halfway = dot(halfway, halfway) > 0.0 ? normalize(halfway) : n;
  float h = max(dot(n, halfway), 0.0);
  float h2 = h * h;
  float h4 = h2 * h2;
  float h16 = h4 * h4 * h4 * h4;
  float highlight = 0.04 * (48.0 + 8.0) / 25.1327 * h16 * h16 * h16;
  return light * diffuse * (albedo + vec3(highlight));
}

void main() {
  vec3 n = normalize(v_Normal);
  // The far side of a surface (a plane seen from below) is lit as its own front.
  if (!gl_FrontFacing) n = -n;
  vec3 t = v_Tangent.xyz - n * dot(n, v_Tangent.xyz);
  t = dot(t, t) > 0.0 ? normalize(t) : vec3(0.0);
  // OpenGL's convention: green runs up the picture, along the bitangent.
  vec3 b = cross(n, t) * (v_Tangent.w < 0.0 ? -1.0 : 1.0);
  vec3 m = texture(_NormalMap, v_UV).xyz * 2.0 - 1.0;
  vec3 shading = normalize(t * m.x + b * m.y + n * max(m.z, 0.0001));

  vec3 albedo = KilnSrgbToLinear(texture(_AlbedoMap, v_UV).rgb);
  vec3 toEye = normalize(_CameraPos.xyz - v_World);
  vec3 color = albedo * _Ambient;
  color += DirectionalLight(shading, toEye, albedo, v_Light0, _Light0_Direction.xyz);
  color += DirectionalLight(shading, toEye, albedo, v_Light1, _Light1_Direction.xyz);
  o_Color = vec4(KilnLinearToSrgb(color), 1.0);
}
