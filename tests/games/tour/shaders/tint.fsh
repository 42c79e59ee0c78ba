#version 330 core
in vec4 v_Colour;
in vec2 v_Uv;
uniform sampler2D vt_BaseTexture;
out vec4 colour;
void main() {
    vec4 c = texture(vt_BaseTexture, v_Uv) * v_Colour;
    colour = vec4(c.r * 0.2, c.g * 0.6, c.b, c.a);
}
