// Shows the 3D preview's linear picture on a display: encodes it as sRGB, opaque.
#include "KilnColor.glsl"
#property texture _MainTex black
#ztest always
#zwrite off

uniform sampler2D _MainTex;
out vec4 fragColor;

#fragment
void main() {
  fragColor = vec4(KilnLinearToSrgb(texture(_MainTex, v_uv).rgb), 1.0);
}
