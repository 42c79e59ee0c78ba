// What instances see of sprites: their geometry and the precise tests of their masks.
#include "Files/Object/Instance_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Copies the fields into CSprite's own Placement in its member order (frame, bounding box,
// position, scales, angle). The sprite index is not carried over, because each caller has already
// looked the sprite up.
CSprite::Placement ToPlacement(const PlacedSprite &p) {
    return {p.frame, {p.box.left, p.box.top, p.box.right, p.box.bottom}, p.x, p.y, p.xscale, p.yscale,
            p.angle};
}

class CSpriteServices : public ISpriteServices {
public:
    // Fills out from the sprite's stored geometry. It answers false when Sprite_Data finds no
    // sprite at the index, and out is then left as it was.
    bool GetSprite(int index, SpriteInfo &out) override {
        const CSprite *s = Sprite_Data(index);
        if (s == nullptr)
            return false;
        out = {s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom, s->frames,
               s->width,    s->height,  s->xorigin,   s->yorigin,    s->precise};
        return true;
    }
    // Each precise test answers false when the placed index has no sprite, so an instance whose
    // sprite is gone collides with nothing.
    bool CollidePoint(const PlacedSprite &p, int px, int py) override {
        const CSprite *s = Sprite_Data(p.sprite);
        return s != nullptr && s->CollidePoint(ToPlacement(p), px, py);
    }
    bool CollideRectangle(const PlacedSprite &p, int left, int top, int right, int bottom) override {
        const CSprite *s = Sprite_Data(p.sprite);
        return s != nullptr && s->CollideRectangle(ToPlacement(p), left, top, right, bottom);
    }
    bool CollideEllipse(const PlacedSprite &p, int left, int top, int right, int bottom) override {
        const CSprite *s = Sprite_Data(p.sprite);
        return s != nullptr && s->CollideEllipse(ToPlacement(p), left, top, right, bottom);
    }
    bool CollideLine(const PlacedSprite &p, float x1, float y1, float x2, float y2) override {
        const CSprite *s = Sprite_Data(p.sprite);
        return s != nullptr && s->CollideLine(ToPlacement(p), x1, y1, x2, y2);
    }
    // Both sprites must exist. The mask test runs on the first sprite, with the second passed as
    // an object together with its own placement.
    bool CollideSprite(const PlacedSprite &a, const PlacedSprite &b) override {
        const CSprite *first = Sprite_Data(a.sprite);
        const CSprite *second = Sprite_Data(b.sprite);
        return first != nullptr && second != nullptr &&
               first->CollideSprite(ToPlacement(a), *second, ToPlacement(b));
    }
};

// One object at namespace scope, so the pointer that Sprite_InstallServices hands over stays valid
// for the whole run.
CSpriteServices g_services;

} // namespace

void Sprite_InstallServices() {
    Instance_SetSpriteServices(&g_services);
}
