/*
 * Connects the particle code to the graphics layer: Particle_InstallGraphics fills a
 * ParticleGraphics table with function pointers and hands it to Particle_SetGraphics. Shape
 * textures are built from embedded images wrapped as native textures. Each shape is drawn as six
 * vertices copied into a triangle-list batch at the current depth.
 */
#include "Files/Particle/Particle_Graphics.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

int CreateShapeTexture(int image) {
    NativeTexture *texture = Graphics_CreateEmbeddedTexture(image);
    if (!texture)
        return -1;
    return Texture_AddNative(texture, texture->width, texture->height);
}

// Copies the six corners (two triangles) into batcher vertices at the current depth. If the
// batcher gives no room, nothing is drawn.
void DrawShape(int texture, const ParticleVertex *six) {
    auto *v = static_cast<BatchVertex24 *>(
        Graphics_AllocVerts(kBatchTriangleList, Texture_GetD3DTexture(texture), sizeof(BatchVertex24), 6));
    if (!v)
        return;
    const float z = Graphics_GetDepth();
    for (int i = 0; i < 6; i++)
        v[i] = {six[i].x, six[i].y, z, six[i].colour, six[i].u, six[i].v};
}

} // namespace

void Particle_InstallGraphics() {
    ParticleGraphics g;
    g.createShapeTexture = CreateShapeTexture;
    g.freeTexture = Texture_Delete;
    g.getInterpolation = Texture_GetInterpolation;
    g.setInterpolation = Texture_SetInterpolation;
    g.setBlendMode = Draw_SetBlendMode;
    g.drawShape = DrawShape;
    g.spriteFrames = Sprite_FrameCount;
    g.drawSprite = Sprite_DrawFrame;
    Particle_SetGraphics(g);
}
