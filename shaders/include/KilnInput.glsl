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
