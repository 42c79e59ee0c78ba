#version 330 core
in vec4 v_Colour;
in vec2 v_Uv;
out vec4 colour;
// The colour drawn with, tinted blue; the texture is not read, so shapes show it too.
void main() {
    colour = vec4(v_Colour.r * 0.2, v_Colour.g * 0.6, v_Colour.b, v_Colour.a);
}
