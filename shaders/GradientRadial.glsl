// A gray ramp by distance from _Center: 0 at the centre, 1 at the distance of _EndPoint and beyond.
// A centre and end closer than 0.00001 make a ramp of that length: 1 everywhere but the centre.
#property vector _Center 0.5 0.5 0 0
#property vector _EndPoint 1 0.5 0 0

uniform vec4 _Center;
uniform vec4 _EndPoint;
out vec4 fragColor;

#fragment
void main() {
  float radius = max(distance(_EndPoint.xy, _Center.xy), 0.00001);
  fragColor = vec4(vec3(clamp(distance(v_uv, _Center.xy) / radius, 0.0, 1.0)), 1.0);
}
