#pragma once

// Engine-internal: the one place the GL headers are chosen. Native builds load desktop GL 3.3 core
// through epoxy; the web build speaks WebGL2 (OpenGL ES 3.0) through emscripten's headers, and
// the few desktop-only names the shared code mentions are given here so that it compiles
// unchanged and the device turns those features off (`GpuState`).

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// The extension names (EXT_texture_norm16) need the core ones first.
#include <GLES2/gl2ext.h>

/// WebGL2 has no logical operations; these names are never passed to it (`GpuState::hasLogicOps`).
#define GL_COLOR_LOGIC_OP 0x0BF2
#define GL_CLEAR 0x1500
#define GL_AND 0x1501
#define GL_AND_REVERSE 0x1502
#define GL_COPY 0x1503
#define GL_AND_INVERTED 0x1504
#define GL_NOOP 0x1505
#define GL_XOR 0x1506
#define GL_OR 0x1507
#define GL_NOR 0x1508
#define GL_EQUIV 0x1509
#define GL_INVERT 0x150A
#define GL_OR_REVERSE 0x150B
#define GL_COPY_INVERTED 0x150C
#define GL_OR_INVERTED 0x150D
#define GL_NAND 0x150E
#define GL_SET 0x150F
#define GL_MIRROR_CLAMP_TO_EDGE 0x8743
/// 16-bit normalised targets come from EXT_texture_norm16.
#define GL_R16 GL_R16_EXT
inline void glLogicOp(GLenum) {}
inline void glClearDepth(double depth) { glClearDepthf(static_cast<float>(depth)); }
#else
#include <epoxy/gl.h>
#endif
