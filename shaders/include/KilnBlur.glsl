// The stages of the two blurs. A blur of radius r pixels is Gaussian Blur's Gaussian of
// sigma = r / 3 or Blur's box of (2r + 1) x (2r + 1) pixels. Both are separable and read across
// the image edges by wrapping (every texture they sample repeats while they draw), so a tileable
// input stays tileable. The engine (KBlurStages) draws a blur as a few full-target draws, the first
// with the node's own shader, whose pass r holds the first stage of radius r, the others with
// "Hidden/Kiln/BlurStage", whose passes are the stages below. The Gaussian's stages sum texel by
// texel (texelFetch): on a CPU driver one fetch of a texel costs a fraction of a bilinear fetch,
// which reads four. The box's block stages sum pairs of neighbouring texels with one bilinear fetch
// between them. Each stage divides by the sum of the weights it used. A stage is a pass of its own,
// never a branch: a CPU driver runs every branch of a shader.
//
// The Gaussian reaches 4 sigma (4r / 3 texels): what it leaves out weighs under 6.4e-5 along each
// axis, where 3 sigma would leave 2.7e-3. Large Gaussians are drawn on a coarser grid of spacing s:
// the axis stages resample the image onto it (an output texel is the Gaussian-weighted sum of the
// input around its centre), and KilnBlurBSpline reconstructs full resolution with the cubic
// B-spline (four bilinear fetches; Sigg and Hadwiger, GPU Gems 2, ch. 20). The B-spline adds
// variance s^2 / 3, which the axis stages leave out: they use sigma_a^2 = sigma^2 - s^2 / 3. What
// the grid leaves in the blur changes with the position on the grid and falls as
// (s / sigma_a)^4: at s = sigma / 3 it stays under 1e-5 at float precision, with no swing at the
// grid's period above that of the other periods, where s = sigma / 2 leaves 3e-5 and a swing ten
// times theirs, and s = 0.87 sigma left 2e-3, a lattice in normal maps.

// Radii up to KILN_BLUR_TAPS_MAX_RADIUS are summed texel by texel (KBlurStages::kTapsMaxRadius),
// Gaussians up to KILN_BLUR_GAUSSIAN_TAPS_MAX_RADIUS (KBlurStages::kGaussianTapsMaxRadius), both
// axes at once up to radius 1.
#define KILN_BLUR_TAPS_MAX_RADIUS 6
#define KILN_BLUR_GAUSSIAN_TAPS_MAX_RADIUS 23

// Pairs of texels an axis stage of radius r may sum: its reach is at most 4 sigma = 4r / 3 texels.
// Loop bounds come from uniforms, never constants: a compiler unrolls a constant-bound loop into
// nested branches, and a CPU driver runs every branch, so the iterations a break skips would cost
// as much as the ones it keeps.
int KilnBlurMaxPairs(int radius) { return radius + radius / 3 + 3; }

// The kernel's weight at distance d (pixels) from the centre.
float KilnBlurWeight(float d, float sigma, bool gaussian) {
  return gaussian ? exp(-0.5 * d * d / (sigma * sigma)) : 1.0;
}

// One output texel along `axis` ((1, 0) or (0, 1)) of the Gaussian of `sigma`: the weighted sum of
// the source texels whose centres lie within `reach` (4 sigma) of the output texel's centre, in
// texels, which need not be a source texel's centre (resampling onto a coarser grid). It reads the
// row or column of the source texel under `uv` and wraps around it as often as the reach needs;
// 2 maxPairs bounds the texels it may sum.
vec4 KilnBlurAxis(sampler2D src, vec4 texelSize, vec2 uv, vec2 axis, float sigma, float reach, int gray,
                  int maxPairs) {
  float size = dot(texelSize.zw, axis);
  float c = dot(uv, axis) * size;
  // The centre comes from an interpolated coordinate: a hair of slack keeps a texel exactly at
  // the reach inside it, so that direct blurs stay symmetric.
  float first = ceil(c - 0.5 - reach - 0.001);
  float last = floor(c - 0.5 + reach + 0.001);
  ivec2 at = min(ivec2(uv * texelSize.zw), ivec2(texelSize.zw) - 1);
  bool alongX = axis.x > 0.5;
  int n = int(size);
  // The first texel taken into the image once; each one after wraps as it passes the edge.
  int t = int(first - size * floor(first / size));
  vec4 sum = vec4(0.0);
  float total = 0.0;
  // The Gaussian texel after texel by its ratios, g(d + 1) = g(d) q(d) with q(d + 1) = q(d) k,
  // two multiplications in place of an exponential.
  float d = first + 0.5 - c;
  float s2 = 2.0 * sigma * sigma;
  float g = exp(-d * d / s2);
  float q = exp(-(2.0 * d + 1.0) / s2);
  float k = exp(-2.0 / s2);
  int count = int(last - first) + 1;
  for (int m = 0; m < 2 * maxPairs; ++m) {
    if (m >= count) break;
    sum += g * texelFetch(src, alongX ? ivec2(t, at.y) : ivec2(at.x, t), 0);
    total += g;
    g *= q;
    q *= k;
    t = t + 1 == n ? 0 : t + 1;
  }
  return KilnWidenGray(sum / total, gray);
}

// Small blurs texel by texel: the texels within the reach of `radius` (a constant of the pass)
// from the source texel under `uv`, fetched (texelFetch) and weighted by offsets and weights the
// compiler works out. On a CPU driver fetching a texel costs a fraction of a bilinear fetch (which
// reads four), so pairing neighbours into one bilinear fetch does not pay, and the weights stay
// exact where 8-bit filtering rounds them to 1/256.
ivec2 KilnBlurWrap(ivec2 p, ivec2 size) {
  p += size * ivec2(lessThan(p, ivec2(0)));
  return p - size * ivec2(greaterThanEqual(p, size));
}

// The texels a pass of `radius` sums to each side: 4 sigma for the Gaussian, the radius for the box.
int KilnBlurTapsReach(int radius, bool gaussian) { return gaussian ? 4 * radius / 3 : radius; }

// The Gaussian's second axis into an 8-bit target may stop at 3.5 sigma: what that leaves out
// weighs 4.7e-4, with the first axis's 6.4e-5 and the rounding into the target 0.64 / 255 at most.
int KilnBlurTapsReachTo8Bits(int radius) { return 7 * radius / 6; }

#define KILN_BLUR_TAP(dx, dy) if (abs(dx) <= reach && abs(dy) <= reach) { float w = KilnBlurWeight(float(dx), sigma, gaussian) * KilnBlurWeight(float(dy), sigma, gaussian); sum += w * texelFetch(src, KilnBlurWrap(at + ivec2(dx, dy), size), 0); total += w; }

// Both axes at once, `radius` 0 or 1.
vec4 KilnBlurTaps2D(sampler2D src, vec4 texelSize, vec2 uv, int radius, bool gaussian, int gray) {
  float sigma = max(float(radius) / 3.0, 0.0001);
  int reach = KilnBlurTapsReach(radius, gaussian);
  ivec2 size = ivec2(texelSize.zw);
  ivec2 at = min(ivec2(uv * texelSize.zw), size - 1);
  vec4 sum = vec4(0.0);
  float total = 0.0;
  KILN_BLUR_TAP(-1, -1) KILN_BLUR_TAP(0, -1) KILN_BLUR_TAP(1, -1)
  KILN_BLUR_TAP(-1, 0) KILN_BLUR_TAP(0, 0) KILN_BLUR_TAP(1, 0)
  KILN_BLUR_TAP(-1, 1) KILN_BLUR_TAP(0, 1) KILN_BLUR_TAP(1, 1)
  return KilnWidenGray(sum / total, gray);
}

// Along `axis`, a constant (1, 0) or (0, 1), `radius` up to KILN_BLUR_TAPS_MAX_RADIUS (the box)
// or KILN_BLUR_GAUSSIAN_TAPS_MAX_RADIUS. The loop ends only at its bound, which the pass fixes, so
// it unrolls into straight code. The taps step outwards one texel at a time, each wrapping its one
// coordinate along the axis as it passes an edge: a compare per tap, around images of any size.
vec4 KilnBlurTapsAxisTo(sampler2D src, vec4 texelSize, vec2 uv, ivec2 axis, int radius, bool gaussian, int gray,
                        int reach) {
  float sigma = float(radius) / 3.0;
  ivec2 size = ivec2(texelSize.zw);
  ivec2 at = min(ivec2(uv * texelSize.zw), size - 1);
  bool alongX = axis.x != 0;
  int n = alongX ? size.x : size.y;
  int c = alongX ? at.x : at.y;
  vec4 sum = texelFetch(src, at, 0);
  float total = 1.0;
  int after = c, before = c;
  for (int d = 1; d <= reach; ++d) {
    float w = KilnBlurWeight(float(d), sigma, gaussian);
    after = after + 1 == n ? 0 : after + 1;
    before = before == 0 ? n - 1 : before - 1;
    sum += w * (texelFetch(src, alongX ? ivec2(after, at.y) : ivec2(at.x, after), 0) +
                texelFetch(src, alongX ? ivec2(before, at.y) : ivec2(at.x, before), 0));
    total += 2.0 * w;
  }
  return KilnWidenGray(sum / total, gray);
}

vec4 KilnBlurTapsAxis(sampler2D src, vec4 texelSize, vec2 uv, ivec2 axis, int radius, bool gaussian, int gray) {
  return KilnBlurTapsAxisTo(src, texelSize, uv, axis, radius, gaussian, gray, KilnBlurTapsReach(radius, gaussian));
}

// The cubic B-spline through the coarse texels of `src` at `uv`.
vec4 KilnBlurBSpline(sampler2D src, vec4 texelSize, vec2 uv) {
  vec2 p = uv * texelSize.zw - 0.5;
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 f2 = f * f;
  vec2 f3 = f2 * f;
  vec2 w0 = (1.0 - 3.0 * f + 3.0 * f2 - f3) / 6.0;
  vec2 w1 = (4.0 - 6.0 * f2 + 3.0 * f3) / 6.0;
  vec2 w2 = (1.0 + 3.0 * f + 3.0 * f2 - 3.0 * f3) / 6.0;
  vec2 w3 = f3 / 6.0;
  vec2 g0 = w0 + w1;
  vec2 g1 = w2 + w3;
  vec2 h0 = (i - 0.5 + w1 / g0) * texelSize.xy;
  vec2 h1 = (i + 1.5 + w3 / g1) * texelSize.xy;
  return g0.y * (g0.x * texture(src, h0) + g1.x * texture(src, vec2(h1.x, h0.y))) +
         g1.y * (g0.x * texture(src, vec2(h0.x, h1.y)) + g1.x * texture(src, h1));
}

// Box blurs along an axis through the means of aligned blocks of `block` texels (the block count
// divides the size). KilnBlurBlocks: the mean of the block under `uv`.
vec4 KilnBlurBlocks(sampler2D src, vec4 texelSize, vec2 uv, vec2 axis, float block, int gray) {
  float size = dot(texelSize.zw, axis);
  float first = floor(dot(uv, axis) * size / block) * block;
  vec2 across = uv - axis * dot(uv, axis);
  vec4 sum = vec4(0.0);
  int pairs = int(ceil(0.5 * block));
  for (int m = 0; m < pairs; ++m) {
    float i = first + 2.0 * float(m);
    float n = min(first + block - i, 2.0);
    sum += n * KilnWidenGray(texture(src, across + axis * (i + 0.5 * n) / size), gray);
  }
  return sum / block;
}

// The box of `radius` along `axis` at `uv`: the partial blocks at both ends from `src`, the whole
// ones between from their means in `blocks`. With `block` 1 every texel is a whole block and
// `blocks` is `src` itself: the direct box. Both are widened under `gray` (means of a gray input
// are gray already).
vec4 KilnBlurBoxWithBlocks(sampler2D src, vec4 texelSize, sampler2D blocks, vec2 uv, vec2 axis, float radius,
                           float block, int gray, int maxPairs) {
  float size = dot(texelSize.zw, axis);
  float x = floor(dot(uv, axis) * size);
  float a = x - radius;
  float b = x + radius + 1.0;
  float ja = ceil(a / block);
  float jb = floor(b / block);
  float head = ja * block - a;
  float tail = b - jb * block;
  vec2 across = uv - axis * dot(uv, axis);
  vec4 sum = vec4(0.0);
  int ends = int(ceil(0.5 * (block - 1.0)));
  for (int m = 0; m < ends; ++m) {
    float n = clamp(head - 2.0 * float(m), 0.0, 2.0);
    float t = clamp(tail - 2.0 * float(m), 0.0, 2.0);
    if (n + t == 0.0) break;
    vec2 ph = across + axis * (a + 2.0 * float(m) + 0.5 * n) / size;
    vec2 pt = across + axis * (jb * block + 2.0 * float(m) + 0.5 * t) / size;
    sum += n * KilnWidenGray(texture(src, ph), gray) + t * KilnWidenGray(texture(src, pt), gray);
  }
  float blockSize = size / block;
  for (int m = 0; m < maxPairs; ++m) {
    float j = ja + 2.0 * float(m);
    if (j >= jb) break;
    float n = min(jb - j, 2.0);
    sum += n * block * KilnWidenGray(texture(blocks, across + axis * (j + 0.5 * n) / blockSize), gray);
  }
  return sum / (2.0 * radius + 1.0);
}
