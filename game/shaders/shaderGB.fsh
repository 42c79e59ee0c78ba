#version 330 core
// Four colours by luminance: each pixel takes the first shade whose fourth component reaches its
// luminance (the last shade otherwise) and keeps its own alpha.
in vec4 v_Colour;
in vec2 v_Uv;
uniform sampler2D vt_BaseTexture;
uniform vec4 shades[4];
out vec4 colour;
void main() {
    vec4 c = texture(vt_BaseTexture, v_Uv) * v_Colour;
    float l = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 pick = shades[3].rgb;
    for (int i = 2; i >= 0; i--)
        if (shades[i].a >= l)
            pick = shades[i].rgb;
    colour = vec4(pick, c.a);
}
