// GLSL texts of the device: the fixed-function program and the wrappers around script programs.
#pragma once

#include <string>

#include <cstdint>

// The program that stands in for the fixed-function pipeline. It comes in variants that leave
// out what the current state does not use, since a software rasterizer pays for every
// instruction on every pixel and vertex.
namespace FixedFeature {
constexpr uint32_t Fog = 1;
constexpr uint32_t AlphaTest = 2;
constexpr uint32_t GeneralCombine = 4; // anything but texture × diffuse for colour and alpha
constexpr uint32_t Lighting = 8;
constexpr uint32_t Flat = 16;     // flat shading: the colour is not interpolated
constexpr uint32_t Textured = 32; // stage 0 has a texture (plain combine only)
constexpr uint32_t White = 64;    // and every vertex is opaque white: the texel as it is
constexpr uint32_t Count = 128;   // variants
} // namespace FixedFeature
const char *HostGL_FixedVertexText(uint32_t features);
bool HostGL_IsFixedVertexText(const char *text);
std::string HostGL_FixedFragmentText(uint32_t features);

// Rewrites a program's texts so that its output follows the device's conventions: the vertex
// position is turned into the target's top-down, 0-to-1-depth, whole-pixel-centre space, and
// (when the fragment text names its colour output) the alpha test is applied. Internal
// uniforms start with "hostdev_". Texts older than GLSL 1.30 are turned into core GLSL first.
std::string HostGL_WrapVertexText(const std::string &text);
std::string HostGL_WrapFragmentText(const std::string &text);
