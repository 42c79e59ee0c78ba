#version 330 core
// Both passes draw a surface flat: position through the engine's matrices, colour and
// coordinates handed on.
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
out vec4 v_Colour;
out vec2 v_Uv;
void main() {
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_Colour = in_Colour;
    v_Uv = in_TextureCoord;
}
