// Text drawn into the generated pictures with a TrueType or OpenType face.
#pragma once

#include "Canvas.h"

#include <memory>
#include <string>

namespace gen {

class CFace {
public:
    explicit CFace(const std::string &file); // throws std::runtime_error when the face cannot be read
    ~CFace();
    CFace(const CFace &) = delete;
    CFace &operator=(const CFace &) = delete;

    float Width(const std::string &text, int pixels) const;
    // Draws `text` with its baseline's centre at (cx, baseline).
    void DrawCentred(CCanvas &canvas, const std::string &text, int pixels, float cx, float baseline,
                     Colour colour) const;
    // The same with a border of `border` pixels in `outline` behind it.
    void DrawOutlined(CCanvas &canvas, const std::string &text, int pixels, float cx, float baseline,
                      Colour fill, Colour outline, int border) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace gen
