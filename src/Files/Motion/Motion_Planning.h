// Motion planning: stepping an instance toward a goal around other instances, straight or
// turning away from obstacles, one step per call or simulated into a path.
#pragma once

#include <cstdint>

class CInstance;

struct MPSettings {
    float maxRotation = 30; // degrees
    float rotationStep = 10;
    float ahead = 3; // steps
    bool onSpot = true;
};
extern MPSettings MP_Settings;

// target: -3 tests with place_free (place_empty when all), anything else meeting the target.
bool MP_LinearStep(CInstance *instance, float gx, float gy, float step, int target, bool all);
bool MP_PotentialStep(CInstance *instance, float gx, float gy, float step, int target, bool all);
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, float onSpot);
bool MP_LinearPath(CInstance *instance, int path, float gx, float gy, float step, int target, bool all);
bool MP_PotentialPath(CInstance *instance, int path, float gx, float gy, float step, float factor, int target,
                      bool all);
