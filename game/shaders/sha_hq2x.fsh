#version 330 core
// Edge-preserving smoothing: the pixel is mixed with its eight neighbours, sampled half a texel
// away, each weighted down the more it differs from the pixel, so flat runs and the steps of a
// diagonal soften while the border between two distinct colours stays sharp.
in vec4 v_Colour;
in vec2 v_Uv;
uniform sampler2D vt_BaseTexture;
uniform vec2 rubyTextureSize;
out vec4 colour;

const float mx = 1.00;      // weight of a neighbour equal to the pixel
const float k = -1.10;      // how fast the weight falls with the difference
const float max_w = 0.75;   // the most a neighbour counts
const float min_w = 0.03;   // the least
const float lum_add = 0.33; // keeps differences among dark colours from counting as edges

float Weight(vec3 centre, vec3 other, float scale) {
    float difference = dot(abs(centre - other), vec3(1.0)) / scale;
    return clamp(mx + k * difference, min_w, max_w);
}

void main() {
    vec2 half_texel = 0.5 / rubyTextureSize;
    vec2 dx = vec2(half_texel.x, 0.0), dy = vec2(0.0, half_texel.y);
    vec4 c = texture(vt_BaseTexture, v_Uv);
    float scale = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722)) + lum_add;
    vec2 offsets[8] = vec2[](-dx - dy, -dy, dx - dy, -dx, dx, -dx + dy, dy, dx + dy);
    vec3 sum = c.rgb;
    float total = 1.0;
    for (int i = 0; i < 8; i++) {
        vec3 n = texture(vt_BaseTexture, v_Uv + offsets[i]).rgb;
        float w = Weight(c.rgb, n, scale);
        sum += n * w;
        total += w;
    }
    colour = vec4(sum / total, c.a) * v_Colour;
}
