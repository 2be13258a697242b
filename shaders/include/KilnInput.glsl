// Reading node inputs. A single-channel (Gray) input arrives with its value in red only; the node
// enables a keyword of the shader for each such input, and reading through these widens red to
// gray, so the rest of the shader sees a colour either way.

// The texel as colour: with `gray` nonzero its red fills rgb, alpha kept. For texels read some
// other way than KilnReadInput (texelFetch, textureLod, offsets).
vec4 KilnWidenGray(vec4 texel, int gray) {
  return gray != 0 ? vec4(texel.rrr, texel.a) : texel;
}

// `tex` at `uv` as colour; `gray` is the keyword flagging the input, e.g.
// KilnReadInput(_MainTex, v_uv, RRR).
vec4 KilnReadInput(sampler2D tex, vec2 uv, int gray) {
  return KilnWidenGray(texture(tex, uv), gray);
}

#ifdef KILN_FRAGMENT
// `tex` at the pixel being drawn, where `uv` is that pixel's own coordinate on a quad over the
// whole target (a per-pixel node). The same texel as KilnReadInput: the engine compiles it as a
// fetch without filtering when every texture a shader reads this way has the target's size or is
// unset (its 1 x 1 default, which the clamp keeps to), and as a filtered read at `uv` otherwise.
vec4 KilnReadInputInPlace(sampler2D tex, vec2 uv, int gray) {
#ifdef KILN_IN_PLACE
  return KilnWidenGray(texelFetch(tex, min(ivec2(gl_FragCoord.xy), textureSize(tex, 0) - 1), 0), gray);
#else
  return KilnReadInput(tex, uv, gray);
#endif
}
#endif
