// Squares alternating _Color0 and _Color1, _Color0 at the bottom-left: 2 * _Scale squares across
// and up, so that every whole scale tiles.
#property float _Scale 2
#property color _Color0 1 1 1 1
#property color _Color1 0 0 0 1

uniform float _Scale;
uniform vec4 _Color0;
uniform vec4 _Color1;
out vec4 fragColor;

#fragment
void main() {
  vec2 square = floor(v_uv * 2.0 * _Scale);
  fragColor = mod(square.x + square.y, 2.0) < 0.5 ? _Color0 : _Color1;
}
