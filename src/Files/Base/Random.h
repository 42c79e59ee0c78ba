// The engine's random generator: one process-wide WELL512a stream.
#pragma once

#include <cstdint>

uint32_t Random_SetSeed(uint32_t seed); // refills the state from the seed; returns the seed
int32_t Random_GetSeed();               // the last seed, as scripts read it
uint32_t Random_Next();                 // the next 32-bit output
double Random_Real(double x);           // in [0, x), or (x, 0] for a negative x
int32_t Random_Int(int32_t n);          // in [0, |n|); 0 for n = 0
