// One step of a particle system: ageing and spawning, motion, the modifiers, the look over life
// and the emitters' streams.
#include "Files/Base/Random.h"
#include "Files/Particle/Particle_Main.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;

float Radians(float degrees) {
    return degrees * kPi / 180;
}

// How many particles a death, step or burst number makes this time (-n: one, with chance 1/n).
int SpawnCount(int number) {
    // Non-negative numbers are used as they are.
    if (number >= 0)
        return number;
    float magnitude = -static_cast<float>(number);
    // For n = 4, the draw is scaled by 4 and truncated; the result is 0 for one quarter of the
    // draw's range, giving one particle, and 0 particles otherwise.
    return Real_TruncInt32(static_cast<float>(Random_Real(1)) * magnitude) == 0 ? 1 : 0;
}

// Live particles move down over the dead ones, keeping their order.
void Compact(CParticleSystem &s) {
    // A stable, in-place pass: kept counts the live particles written so far.
    int kept = 0;
    for (int i = 0; i < s.count; ++i) {
        if (s.particles[i].alive != 1)
            continue;
        // A particle already in its place is not copied onto itself.
        if (kept != i)
            s.particles[kept] = s.particles[i];
        ++kept;
    }
    s.count = kept;
}

// A deflector, changer or destroyer that is in use over a region that is not empty.
template <typename Region> bool Active(const Region &r) {
    // An empty or inverted region is skipped. This also keeps the divisions by width and height in
    // UnitOffset and Destroy away from zero.
    return r.used == 1 && r.xmin < r.xmax && r.ymin < r.ymax;
}

template <typename Region> bool Inside(const CParticle &p, const Region &r) {
    // The bounds are inclusive, so a particle on the edge counts as inside.
    return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

// Stage 1. Spawns append to the array, which may move it: particles are reached by index, and
// only those present when the pass began are aged (the new ones age from the next update), so
// a type that spawns itself cannot keep the pass going.
void Age(int ps, CParticleSystem &s) {
    CParticleType **types = Particle_Table.types;
    // The count is taken once, so particles spawned during this pass are not visited.
    int n = s.count;
    for (int i = 0; i < n; ++i) {
        // The reference is taken anew on each pass because a spawn can move the array; p is not
        // read after the spawn call.
        CParticle &p = s.particles[i];
        const CParticleType &t = *types[p.type];
        ++p.age;
        float x = p.x;
        float y = p.y;
        // A dead particle stays in the array until Compact, and it still spawns its death
        // particles at the position copied above.
        if (p.age >= p.life) {
            p.alive = 0;
            int made = SpawnCount(t.deathNumber);
            if (made > 0)
                ParticleSystem_CreateParticles(ps, x, y, t.deathType, made);
        } else {
            int made = SpawnCount(t.stepNumber);
            if (made > 0)
                ParticleSystem_CreateParticles(ps, x, y, t.stepType, made);
        }
    }
    // Removes the particles that died this step; the newly spawned ones are kept.
    Compact(s);
}

// Triangle wave in [-1, 1] of the given period, from a phase.
float Wave(int64_t phase, int period, float divisor) {
    // The phase modulo the period, divided by the divisor, runs over 0..4 when the period is 4
    // times the divisor. Values above 2 fold back. Example with 24 and 6: phase 0 gives -1, phase
    // 6 gives 0, phase 12 gives 1, and phase 18 gives 0 again.
    float p = static_cast<float>(phase % period) / divisor;
    if (p > 2)
        p = 4 - p;
    return p - 1;
}

// Direction is in degrees and y grows downwards. Gravity and additive attractors change the stored
// speed and direction. Non-additive attractors only push this step's position, through ex and ey.
void Move(CParticleSystem &s) {
    CParticleType **types = Particle_Table.types;
    bool attractors = s.attractors.count > 0;
    // The gravity vector is the type's; particles of one type usually come in runs.
    int gravityType = -1;
    // Valid only while gravityType matches the particle's type; it is recomputed whenever the type
    // changes.
    float gravityX = 0;
    float gravityY = 0;
    for (int i = 0; i < s.count; ++i) {
        CParticle &p = s.particles[i];
        const CParticleType &t = *types[p.type];
        p.xprev = p.x;
        p.yprev = p.y;
        // Speed never goes below 0 after the type's increment.
        p.speed = p.speed + t.speedIncr;
        if (p.speed < 0)
            p.speed = 0;
        p.direction = p.direction + t.dirIncr;
        p.angle = p.angle + t.angIncr;
        float ex = 0;
        float ey = 0;
        // Without gravity or attractors, the stored direction and speed skip the round trip
        // through a vector.
        if (t.gravityAmount != 0 || attractors) {
            float rad = Radians(p.direction);
            float vx = std::cos(rad) * p.speed;
            // The sine is negated because screen y grows downwards.
            float vy = -std::sin(rad) * p.speed;
            float g = t.gravityAmount;
            if (g != 0) {
                if (p.type != gravityType) {
                    float grad = Radians(t.gravityDir);
                    gravityX = std::cos(grad);
                    gravityY = std::sin(grad);
                    gravityType = p.type;
                }
                vx = vx + gravityX * g;
                // Gravity uses the same screen convention, so its y part is subtracted.
                vy = vy - gravityY * g;
            }
            for (int a = 0; a < s.attractors.count; ++a) {
                const ParticleAttractor &at = s.attractors.items[a];
                // Freed attractor slots are still in the array and must be skipped.
                if (at.used == 0)
                    continue;
                float dx = at.x - p.x;
                float dy = at.y - p.y;
                float d = std::sqrt(dx * dx + dy * dy);
                // A zero distance gives no direction to pull in and would divide by zero;
                // particles out of range, zero force and zero range add nothing.
                if (d > at.dist || d == 0 || at.force == 0 || at.dist == 0)
                    continue;
                // A unit vector towards the attractor, scaled by the force.
                float fx = at.force * dx / d;
                float fy = at.force * dy / d;
                // Kind 1 fades the pull linearly and kind 2 by the square; any other kind pulls at
                // full strength. Example: dist 100 and d 25 give f = 0.75, so kind 1 pulls at 0.75
                // of the force and kind 2 at 0.5625.
                if (at.kind == 1) {
                    float f = (at.dist - d) / at.dist;
                    fx = fx * f;
                    fy = fy * f;
                } else if (at.kind == 2) {
                    float f = (at.dist - d) / at.dist;
                    fx = fx * (f * f);
                    fy = fy * (f * f);
                }
                if (at.additive == 1) {
                    vx = vx + fx;
                    vy = vy + fy;
                } else {
                    ex = ex + fx;
                    ey = ey + fy;
                }
            }
            // The summed velocity becomes the particle's new stored direction and speed.
            Particle_VectorToDirection(vx, vy, p.direction, p.speed);
        }
        int64_t age = p.age;
        // Each particle's seed shifts the phases of its wiggle, so particles with different seeds
        // are out of step. The wiggles change only this step's displacement, never the stored
        // speed or direction.
        float wd = Wave(age + 3 * int64_t(p.seed), 24, 6);
        float ws = Wave(age + 4 * int64_t(p.seed), 20, 5);
        float speed = p.speed + ws * t.speedWiggle;
        float rad = Radians(p.direction + wd * t.dirWiggle);
        p.x = p.x + std::cos(rad) * speed + ex;
        // The non-additive attractor push is added straight onto the position.
        p.y = p.y - std::sin(rad) * speed + ey;
    }
}

// Each active deflector is checked against every particle in turn, so a particle inside two
// deflectors is reflected twice and slowed twice.
void Deflect(CParticleSystem &s) {
    for (int k = 0; k < s.deflectors.count; ++k) {
        const ParticleDeflector &d = s.deflectors.items[k];
        if (!Active(d))
            continue;
        for (int i = 0; i < s.count; ++i) {
            CParticle &p = s.particles[i];
            if (!Inside(p, d))
                continue;
            // Kind 1 mirrors horizontal motion: direction 30 becomes 150, and 200 becomes -20,
            // which is wrapped to 340.
            if (d.kind == 1) {
                p.direction = 180 - p.direction;
                if (p.direction < 0)
                    p.direction = p.direction + 360;
                // The particle is put back on the other side of its previous x: with xprev 10 and
                // x 14 it moves to 6.
                p.x = p.xprev - (p.x - p.xprev);
            } else {
                // Vertical reflection: direction 30 becomes 330, and y is put back in the same
                // way.
                p.direction = 360 - p.direction;
                p.y = p.yprev - (p.y - p.yprev);
            }
            p.speed = p.speed - d.friction;
            if (p.speed < 0)
                p.speed = 0;
        }
    }
}

// Offset from the centre, truncated, then doubled, divided by the width and truncated again.
// Example: with a region from 0 to 100, at = 75 gives 50/100, which truncates to 0, and at = 100
// gives 1. Inside the region, the result is -1, 0 or 1.
int UnitOffset(float at, float min, float max) {
    float half = (min + max) * 0.5f;
    return Real_TruncInt32(static_cast<float>(2 * Real_TruncInt32(at - half)) / (max - min));
}

void Change(CParticleSystem &s) {
    for (int k = 0; k < s.changers.count; ++k) {
        const ParticleChanger &c = s.changers.items[k];
        if (!Active(c))
            continue;
        // A changer into a type that does not exist changes nothing: the particle would be left
        // without a type to move or draw by.
        if (ParticleType_Data(c.type2) == nullptr)
            continue;
        for (int i = 0; i < s.count; ++i) {
            CParticle &p = s.particles[i];
            if (!Inside(p, c) || p.type != c.type1)
                continue;
            int u = UnitOffset(p.x, c.xmin, c.xmax);
            int v = UnitOffset(p.y, c.ymin, c.ymax);
            // Shapes 1 and 2 both leave out only the cells where u and v are both nonzero, that is
            // the corners.
            if (c.shape == 1 && int64_t(u) * u + int64_t(v) * v > 1)
                continue;
            if (c.shape == 2 && std::abs(int64_t(u)) + std::abs(int64_t(v)) > 1)
                continue;
            // A fresh particle of the target type at the same place; kind decides how much of it
            // is taken.
            CParticle made{};
            Particle_Create(p.x, p.y, c.type2, made);
            // Set first so that kinds 1 and others, which copy only some fields, still change the
            // type.
            p.type = c.type2;
            if (c.kind == 0) {
                p = made;
            } else if (c.kind == 1) {
                p.colour = made.colour;
                p.alpha = made.alpha;
                p.size = made.size;
                p.frame = made.frame;
                p.angle = made.angle;
            } else {
                p.speed = made.speed;
                p.direction = made.direction;
            }
        }
    }
}

// u and v map the region onto -1..1. Shape 0 kills over the whole rectangle, 1 within the
// inscribed ellipse and 2 within the diamond; other shapes kill nothing. Example: a region from 0
// to 100 and a particle at (90, 90) give u = v = 0.8; the ellipse sum is 1.28 and the diamond sum
// 1.6, so only shape 0 kills it.
void Destroy(CParticleSystem &s) {
    for (int k = 0; k < s.destroyers.count; ++k) {
        const ParticleDestroyer &d = s.destroyers.items[k];
        if (!Active(d))
            continue;
        for (int i = 0; i < s.count; ++i) {
            CParticle &p = s.particles[i];
            if (!Inside(p, d))
                continue;
            float u = (p.x - (d.xmin + d.xmax) * 0.5f) * 2 / (d.xmax - d.xmin);
            float v = (p.y - (d.ymin + d.ymax) * 0.5f) * 2 / (d.ymax - d.ymin);
            bool kill = d.shape == 0 || (d.shape == 1 && u * u + v * v <= 1) ||
                        (d.shape == 2 && std::fabs(u) + std::fabs(v) <= 1);
            if (kill)
                p.alive = 0;
        }
    }
    // Removes the particles killed by the destroyers.
    Compact(s);
}

void Look(CParticleSystem &s) {
    CParticleType **types = Particle_Table.types;
    for (int i = 0; i < s.count; ++i) {
        CParticle &p = s.particles[i];
        const CParticleType &t = *types[p.type];
        p.size = p.size + t.sizeIncr;
        if (p.size < 0)
            p.size = 0;
        Particle_SetColour(p, t);
        if (p.life > 0) {
            // f runs from 0 to 2 over the particle's life. Below 1 it blends alpha1 into alpha2,
            // and from 1 on it blends alpha2 into alpha3. Example: life 100 at age 25 gives f =
            // 0.5, an even mix of alpha1 and alpha2; at age 75 it gives f = 1.5, an even mix of
            // alpha2 and alpha3.
            float f = 2.0f * static_cast<float>(p.age) / static_cast<float>(p.life);
            if (f < 1)
                p.alpha = (1 - f) * t.alpha1 + f * t.alpha2;
            else
                p.alpha = (2 - f) * t.alpha2 + (f - 1) * t.alpha3;
        } else {
            // A life of 0 would divide by zero, so the middle alpha is used.
            p.alpha = t.alpha2;
        }
    }
}

} // namespace

// Turns a screen velocity (y down) into degrees measured anticlockwise on screen. Example: (1, 1)
// gives atan2 45, so the direction is 315; (1, -1) gives -45, so the direction is 45.
void Particle_VectorToDirection(float vx, float vy, float &direction, float &speed) {
    float dir = direction;
    if (vx != 0) {
        float a = std::atan2(vy, vx) * 180 / kPi;
        dir = a > 0 ? 360 - a : -a;
    } else if (vy > 0) {
        dir = 270;
    } else if (vy < 0) {
        dir = 90;
    } // a zero velocity keeps the direction it had
    // Wraps into [0, 360): for example, 370 becomes 10.
    direction = dir - std::floor(dir / 360) * 360;
    // Speed is the vector's length.
    speed = std::sqrt(vx * vx + vy * vy);
}

// Ageing and spawning come first, then motion, the modifiers and the look. Particles burst at the
// end are first moved on the next update.
void ParticleSystem_Update(int ps) {
    CParticleSystem *s = ParticleSystem_Data(ps);
    if (s == nullptr)
        return;
    Age(ps, *s);
    Move(*s);
    // Systems with no slots of a modifier kind skip that pass, and with it a compaction.
    if (s->deflectors.count > 0)
        Deflect(*s);
    if (s->changers.count > 0)
        Change(*s);
    if (s->destroyers.count > 0)
        Destroy(*s);
    Look(*s);
    // A burst appends to the particles, never to the emitters, so the slots stay where they are.
    for (int e = 0; e < s->emitters.count; ++e) {
        const ParticleEmitter &em = s->emitters.items[e];
        if (em.used == 1 && em.number != 0)
            ParticleEmitter_Burst(ps, e, em.type, em.number);
    }
}

void ParticleSystem_UpdateAll() {
    // Only systems with created not 0 and autoUpdate equal to 1 are stepped.
    for (int ps = 0; ps < Particle_Table.systemCount; ++ps) {
        const CParticleSystem *s = Particle_Table.systems[ps];
        if (s->created != 0 && s->autoUpdate == 1)
            ParticleSystem_Update(ps);
    }
}

void ParticleEmitter_Burst(int ps, int em, int type, int number) {
    CParticleSystem *s = ParticleSystem_Data(ps);
    // Does nothing for an unknown system or an unused emitter slot.
    if (s == nullptr || em < 0 || em >= s->emitters.count || s->emitters.items[em].used != 1)
        return;
    if (number < 0) {
        // A negative number makes one particle, and only when Random_Int(number) returns 0.
        if (Random_Int(number) != 0)
            return;
        number = 1;
    }
    if (number == 0)
        return;
    // Never more than the system can take: a huge number would otherwise draw positions for
    // particles that are all dropped.
    int64_t room = kParticleSystemCap - int64_t(s->count);
    // Example: with a count 10 below the cap, a request for 50 becomes 10.
    if (number > room)
        number = static_cast<int>(room > 0 ? room : 0);
    // Space is reserved once for the whole burst rather than once per particle.
    ParticleSystem_Reserve(*s, std::min<int64_t>(int64_t(s->count) + number + 1, kParticleSystemCap));
    // A copy, so the loop reads one fixed set of emitter settings.
    const ParticleEmitter e = s->emitters.items[em];
    int made = 0;
    // Points falling outside shapes 1 and 2 are drawn again, so the loop ends only once number
    // points have been accepted.
    while (made < number) {
        float u = Particle_RandomRange(0, 1, e.distribution);
        float v = Particle_RandomRange(0, 1, e.distribution);
        // For distribution 2, except on a line, one coordinate chosen at even odds is redrawn from
        // Random_Real(1).
        if (e.distribution == 2 && e.shape != 3) {
            if (Random_Real(1) < 0.5)
                u = static_cast<float>(Random_Real(1));
            else
                v = static_cast<float>(Random_Real(1));
        }
        // Keeps the circle inscribed in the unit square: u = v = 0.9 gives 0.32, above 0.25, so
        // that point is drawn again.
        if (e.shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f)
            continue;
        if (e.shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f)
            continue;
        float x = e.xmin + (e.xmax - e.xmin) * u;
        // Shape 3 uses u for both axes, so the point lies on the diagonal from (xmin, ymin) to
        // (xmax, ymax).
        float y = e.shape == 3 ? e.ymin + (e.ymax - e.ymin) * u : e.ymin + (e.ymax - e.ymin) * v;
        ParticleSystem_CreateParticles(ps, x, y, type, 1);
        ++made;
    }
}
