// The graphics layer's side of particle drawing: the shape textures from the built-in images,
// the render states and the batcher, and sprite frames.
#pragma once

// Fills every ParticleGraphics entry (Particle_SetGraphics); before Particle_CreateTextures.
void Particle_InstallGraphics();
