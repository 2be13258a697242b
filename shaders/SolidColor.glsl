// One colour over the whole target, as stored: no conversion.
#property color _Color 1 1 1 1

uniform vec4 _Color;
out vec4 fragColor;

#fragment
void main() {
  fragColor = _Color;
}
