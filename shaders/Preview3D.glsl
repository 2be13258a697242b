// The 3D preview of a graph's maps on a mesh: displaced by "_HeightMap", shaded as glTF 2.0's
// metallic-roughness material ("_AlbedoMap", "_RoughnessMap", "_MetallicMap", "_OcclusionMap",
// "_EmissionMap" and the tangent-space "_NormalMap") under two directional lights and a built-in
// environment. Light adds up in linear values, is scaled by the exposure and tone mapped; what is
// written is sRGB-encoded, for a display.
//
// The mesh arrives already subdivided on the CPU by "_TessellationLevel" (GLSL 330 and ES 3.00 have
// no tessellation stage); displacement happens here, per vertex, as a_TexCoord1 says (the seam rule
// of KMeshTessellation::AddSharedDisplacement). Unbound maps sample their defaults, which leave a
// material as it is without them: gray albedo, the flat normal (0.5, 0.5, 1), zero height, half
// rough, not metallic, unoccluded, no emission.
#include "KilnColor.glsl"
#property texture _AlbedoMap gray
#property texture _NormalMap bump
#property texture _HeightMap black
#property texture _RoughnessMap gray
#property texture _MetallicMap black
#property texture _OcclusionMap white
#property texture _EmissionMap black
#property float _DisplacementStrength 1
#property int _TessellationLevel 16
#property float _DisplacementScale 0.05
#property color _Light0_Color 1 1 1 1
#property float _Light0_Intensity 1
#property vector _Light0_Direction 0 -1 0 0
#property color _Light1_Color 1 1 1 1
#property float _Light1_Intensity 0
#property vector _Light1_Direction 0 1 0 0
#property vector _EnvZenith 0 0 0 0
#property vector _EnvHorizon 0 0 0 0
#property vector _EnvGround 0 0 0 0
#property float _Exposure 1
#property float _ToneMap 1
#property float _Cull 0
// What a CPU driver runs of a branch it runs for every pixel, taken or not, so the work a graph's
// maps ask for is chosen when the shader is compiled: HEIGHT_SLOPES when a height map displaces
// the surface, whose slopes then shade it; NORMAL_MAP; SURFACE_MAPS when any of the roughness,
// metallic, occlusion and emission maps is bound. Without them the roughness is a constant, and
// so is all of the environment's prefiltering that depends on it.
#keywords HEIGHT_SLOPES NORMAL_MAP SURFACE_MAPS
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

vec3 OctahedronDecode(vec2 e) {
  vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
  float t = max(-n.z, 0.0);
  n.x += n.x >= 0.0 ? -t : t;
  n.y += n.y >= 0.0 ? -t : t;
  return normalize(n);
}

#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_TexCoord0;
layout(location = 2) in vec3 a_Normal;
layout(location = 4) in vec4 a_Tangent;
layout(location = 5) in vec4 a_TexCoord1;
out vec3 v_World;
out vec3 v_Base;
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
  // Every vertex at this position reads the same height and moves the same way.
  float height = textureLod(_HeightMap, a_TexCoord1.xy, 0.0).r;
  vec3 direction = normalize(mat3(_ObjectToWorld) * OctahedronDecode(a_TexCoord1.zw));
  vec3 world = (_ObjectToWorld * vec4(a_Position, 1.0)).xyz;
  v_Base = world;
  world += direction * (height * _DisplacementStrength * _DisplacementScale);
  v_World = world;
  v_Normal = normal;
  v_Tangent = vec4(mat3(_ObjectToWorld) * a_Tangent.xyz, a_Tangent.w);
  v_UV = a_TexCoord0.xy;
  gl_Position = _WorldToClip * vec4(world, 1.0);
}

#fragment
in vec3 v_World;
in vec3 v_Base;
in vec3 v_Normal;
in vec4 v_Tangent;
in vec2 v_UV;
flat in vec3 v_Light0;
flat in vec3 v_Light1;
out vec4 o_Color;
uniform sampler2D _AlbedoMap;
uniform sampler2D _NormalMap;
uniform sampler2D _RoughnessMap;
uniform sampler2D _MetallicMap;
uniform sampler2D _OcclusionMap;
uniform sampler2D _EmissionMap;
uniform vec4 _Light0_Direction;
uniform vec4 _Light1_Direction;
uniform vec4 _EnvZenith;
uniform vec4 _EnvHorizon;
uniform vec4 _EnvGround;
uniform float _Exposure;
uniform float _ToneMap;

const float PI = 3.14159265;

struct Surface {
  vec3 n;
  vec3 toEye;
  vec3 diffuseColor;
  vec3 f0;
  float alpha;
};

// glTF 2.0's metallic-roughness BRDF (its appendix B): Schlick's Fresnel, the GGX distribution and
// Smith's height-correlated visibility, times pi, as a light's intensity is its irradiance over pi.
// `direction` is the way the light travels.
vec3 DirectionalLight(Surface s, vec3 light, vec3 direction) {
  vec3 l = -direction;
  float nl = dot(s.n, l);
  if (nl <= 0.0) return vec3(0.0);
  vec3 h = l + s.toEye;
  h = dot(h, h) > 0.0 ? normalize(h) : s.n;
  float nv = max(dot(s.n, s.toEye), 1e-4);
  float nh = max(dot(s.n, h), 0.0);
  float vh = max(dot(s.toEye, h), 0.0);
  float a2 = s.alpha * s.alpha;
  float m = 1.0 - vh;
  float m2 = m * m;
  vec3 fresnel = s.f0 + (1.0 - s.f0) * (m2 * m2 * m);
  float dn = nh * nh * (a2 - 1.0) + 1.0;
  float distribution = a2 / (PI * dn * dn);
  float visibility = 0.5 / (nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2));
  return ((1.0 - fresnel) * s.diffuseColor + PI * fresnel * distribution * visibility) * light * nl;
}

// The built-in environment: a zenith, a horizon and a ground colour, blended by height, and a
// bright patch of radiance _EnvGround.a where the key light comes from. Its prefiltered radiance
// for a roughness widens the blends as the GGX lobe widens and spreads the patch's light over the
// wider lobe, which for so smooth an environment is what convolving it would give.
vec3 Environment(vec3 d, float blur) {
  float width = mix(0.03, 1.2, blur);
  vec3 sky = mix(_EnvHorizon.rgb, _EnvZenith.rgb, sqrt(clamp(d.y, 0.0, 1.0)));
  vec3 mean = 0.5 * (_EnvHorizon.rgb + _EnvZenith.rgb);
  sky = mix(sky, mean, blur);
  vec3 color = mix(_EnvGround.rgb, sky, smoothstep(-width, width, d.y));
  float toKey = dot(d, -_Light0_Direction.xyz);
  float keyPatch = smoothstep(mix(0.97, -0.3, blur), mix(0.995, 1.0, blur), toKey) * mix(1.0, 0.05, sqrt(blur));
  return color + vec3(_EnvGround.a * keyPatch);
}

// Environment(n, 1.0) with its constant parts folded: the light a diffuse surface of normal `n`
// gathers.
vec3 EnvironmentDiffuse(vec3 n) {
  vec3 mean = 0.5 * (_EnvHorizon.rgb + _EnvZenith.rgb);
  vec3 color = mix(_EnvGround.rgb, mean, smoothstep(-1.2, 1.2, n.y));
  return color + vec3(_EnvGround.a * 0.05 * smoothstep(-0.3, 1.0, dot(n, -_Light0_Direction.xyz)));
}

// Karis's fit of the split-sum GGX environment BRDF: scale and bias of f0.
vec2 EnvironmentBrdf(float roughness, float nv) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a004 + r.zw;
}

// Khronos PBR Neutral: base colours come out as authored up to 0.8, only highlights compress.
vec3 PbrNeutral(vec3 color) {
  const float start = 0.8 - 0.04;
  const float desaturation = 0.15;
  float x = min(color.r, min(color.g, color.b));
  float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
  color -= offset;
  float peak = max(color.r, max(color.g, color.b));
  if (peak < start) return color;
  const float d = 1.0 - start;
  float newPeak = 1.0 - d * d / (peak + d - start);
  color *= newPeak / peak;
  float g = 1.0 - 1.0 / (desaturation * (peak - newPeak) + 1.0);
  return mix(color, vec3(newPeak), g);
}

float HeightAt(vec2 uv, vec2 duvdx, vec2 duvdy) { return textureGrad(_HeightMap, fract(uv), duvdx, duvdy).r; }

// The normal of the displaced surface, from the height map's slope (Mikkelsen's surface gradient
// over the undisplaced surface `base`).
vec3 DisplacedNormal(vec3 n, vec3 base) {
  float scale = _DisplacementStrength * _DisplacementScale;
  // Two texels each way: 8-bit heights step by 1 / 255, which one texel apart reads as grain.
  vec2 texel = 2.0 / vec2(textureSize(_HeightMap, 0));
  vec2 duvdx = dFdx(v_UV), duvdy = dFdy(v_UV);
  // Maps tile but clamp at their edges: the neighbours of a texel by a texture seam (a sphere's
  // u = 0 / 1) lie across it, which a slope read up to the edge would halve in a line of pixels.
  float hu = HeightAt(v_UV + vec2(texel.x, 0.0), duvdx, duvdy) - HeightAt(v_UV - vec2(texel.x, 0.0), duvdx, duvdy);
  float hv = HeightAt(v_UV + vec2(0.0, texel.y), duvdx, duvdy) - HeightAt(v_UV - vec2(0.0, texel.y), duvdx, duvdy);
  float dhdx = scale * (hu * duvdx.x / (2.0 * texel.x) + hv * duvdx.y / (2.0 * texel.y));
  float dhdy = scale * (hu * duvdy.x / (2.0 * texel.x) + hv * duvdy.y / (2.0 * texel.y));
  vec3 dpdx = dFdx(base), dpdy = dFdy(base);
  vec3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
  float det = dot(dpdx, r1);
  if (abs(det) < 1e-20) return n;
  vec3 gradient = sign(det) * (dhdx * r1 + dhdy * r2);
  return normalize(abs(det) * n - gradient);
}

void main() {
  vec3 n = normalize(v_Normal);
  // The far side of a surface (a plane seen from below) is lit as its own front.
  if (!gl_FrontFacing) n = -n;
#ifdef HEIGHT_SLOPES
  n = DisplacedNormal(n, v_Base);
#endif
  Surface s;
  s.n = n;
#ifdef NORMAL_MAP
  {
    vec3 t = v_Tangent.xyz - n * dot(n, v_Tangent.xyz);
    t = dot(t, t) > 0.0 ? normalize(t) : vec3(0.0);
    // OpenGL's convention: green runs up the picture, along the bitangent.
    vec3 b = cross(n, t) * (v_Tangent.w < 0.0 ? -1.0 : 1.0);
    vec3 m = texture(_NormalMap, v_UV).xyz * 2.0 - 1.0;
    s.n = normalize(t * m.x + b * m.y + n * max(m.z, 0.0001));
  }
#endif
  s.toEye = normalize(_CameraPos.xyz - v_World);
  vec3 albedo = KilnSrgbToLinear(texture(_AlbedoMap, v_UV).rgb);
#ifdef SURFACE_MAPS
  float roughness = clamp(texture(_RoughnessMap, v_UV).r, 0.0, 1.0);
  float metallic = clamp(texture(_MetallicMap, v_UV).r, 0.0, 1.0);
#else
  const float roughness = 0.5;
  const float metallic = 0.0;
#endif
  s.diffuseColor = albedo * (1.0 - metallic);
  s.f0 = mix(vec3(0.04), albedo, metallic);
  // Below this the highlight of a directional light is narrower than a pixel.
  s.alpha = max(roughness * roughness, 0.002);

  vec3 color = DirectionalLight(s, v_Light0, _Light0_Direction.xyz);
  color += DirectionalLight(s, v_Light1, _Light1_Direction.xyz);
  float nv = max(dot(s.n, s.toEye), 1e-4);
  vec2 brdf = EnvironmentBrdf(roughness, nv);
  vec3 reflected = reflect(-s.toEye, s.n);
  vec3 ambient = s.diffuseColor * EnvironmentDiffuse(s.n) + Environment(reflected, roughness) * (s.f0 * brdf.x + brdf.y);
#ifdef SURFACE_MAPS
  color += ambient * texture(_OcclusionMap, v_UV).r + KilnSrgbToLinear(texture(_EmissionMap, v_UV).rgb);
#else
  color += ambient;
#endif
  color *= _Exposure;
  if (_ToneMap > 0.5) color = PbrNeutral(color);
  o_Color = vec4(KilnLinearToSrgb(clamp(color, 0.0, 1.0)), 1.0);
}
