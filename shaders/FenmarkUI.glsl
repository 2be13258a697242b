// Fenmark's interface, drawn in pixels: rounded panels with a border, and text whose alpha is
// the glyph coverage.
#property color _Color 1 1 1 1
#property color _BorderColor 1 1 1 0
#property vector _Size 1 1 0 0
#property float _Radius
#property texture _MainTex white
#keywords TEXT
#blend srcalpha oneminussrcalpha

#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec4 a_TexCoord0;
uniform mat4 _PixelToClip;
out vec2 v_UV;
void main() {
  v_UV = a_TexCoord0.xy;
  gl_Position = _PixelToClip * vec4(a_Position.xy, 0.0, 1.0);
}

#fragment
in vec2 v_UV;
out vec4 o_Color;
uniform vec4 _Color;
uniform vec4 _BorderColor;
uniform vec4 _Size;
uniform float _Radius;
uniform sampler2D _MainTex;
void main() {
#ifdef TEXT
  o_Color = vec4(_Color.rgb, _Color.a * texture(_MainTex, v_UV).a);
#else
  vec2 q = abs(v_UV - 0.5) * _Size.xy - (_Size.xy * 0.5 - vec2(_Radius));
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - _Radius;
  float inside = clamp(0.5 - d, 0.0, 1.0);
  float border = clamp(1.5 - abs(d + 1.5), 0.0, 1.0) * _BorderColor.a;
  o_Color = vec4(mix(_Color.rgb, _BorderColor.rgb, border), mix(_Color.a, 1.0, border) * inside);
#endif
}
