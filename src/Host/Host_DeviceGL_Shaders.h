// GLSL texts of the device: the fixed-function program and the wrappers around script programs.
#pragma once

#include <string>

// The one program that stands in for the fixed-function pipeline.
extern const char *const HostGL_FixedVertexText;
extern const char *const HostGL_FixedFragmentText;

// Rewrites a program's texts so that its output follows the device's conventions: the vertex
// position is turned into the target's top-down, 0-to-1-depth, whole-pixel-centre space, and
// (when the fragment text names its colour output) the alpha test is applied. Internal
// uniforms start with "hostdev_".
std::string HostGL_WrapVertexText(const std::string &text);
std::string HostGL_WrapFragmentText(const std::string &text);
