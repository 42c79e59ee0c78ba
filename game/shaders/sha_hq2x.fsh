#version 330 core
// Edge smoothing: for each line through the pixel (across, down and the two diagonals) the two
// neighbours half a texel away are compared; where they agree, an edge runs along that line and
// the pixel is pulled towards them, so the steps of a slanted edge soften. Where they differ the
// line crosses an edge and hardly counts, so flat areas and straight borders stay sharp.
in vec4 v_Colour;
in vec2 v_Uv;
uniform sampler2D vt_BaseTexture;
uniform vec2 rubyTextureSize;
out vec4 colour;

const float mx = 1.00;      // weight of a line whose two ends are equal
const float k = -1.10;      // how fast the weight falls with their difference
const float max_w = 0.75;   // the most a line counts
const float min_w = 0.03;   // the least
const float lum_add = 0.33; // keeps differences among dark colours from counting as edges

void main() {
    vec2 half_texel = 0.5 / rubyTextureSize;
    vec2 dx = vec2(half_texel.x, 0.0), dy = vec2(0.0, half_texel.y);
    vec4 c = texture(vt_BaseTexture, v_Uv);
    float scale = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722)) + lum_add;
    vec2 lines[4] = vec2[](dx, dy, dx + dy, dx - dy);
    vec3 sum = c.rgb;
    float total = 1.0;
    for (int i = 0; i < 4; i++) {
        vec3 a = texture(vt_BaseTexture, v_Uv - lines[i]).rgb;
        vec3 b = texture(vt_BaseTexture, v_Uv + lines[i]).rgb;
        float w = clamp(mx + k * dot(abs(a - b), vec3(1.0)) / scale, min_w, max_w);
        sum += w * (a + b);
        total += 2.0 * w;
    }
    colour = vec4(sum / total, c.a) * v_Colour;
}
