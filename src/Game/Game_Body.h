// What the player and the enemy do alike: the ground test, pushes, and their gun flashes.
#pragma once

class CInstance;

namespace game {

// Standing: the body placed 3 units towards gravity and 45 degrees to one side overlaps a wall
// (furniture included), and then to the other side; the second probe only when the first passed.
bool Body_OnGround(CInstance *self, CInstance *other);

// The body's speed grows by `amount` along `direction`.
void Body_Push(CInstance *self, double amount, double direction);

// A gun flash: the muzzle sprite and a faint flash over the view.
void Flash_Draw(CInstance *self, CInstance *other);

// Furniture in the shot's way is knocked 5 along the shot's drawn direction.
void Flash_Knock(CInstance *self, CInstance *furniture);

// The one-step shot ends: a fading dummy takes its place and turn.
void Flash_BecomeDummy(CInstance *self);

} // namespace game
