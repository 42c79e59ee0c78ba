// The offscreen device's target read back, and compared with the committed images under the test
// folder's images/ (GRAPHICS_UPDATE_IMAGES=1 rewrites them instead; look at them before committing).
// Header only: every test folder that draws compares against its own images.
#pragma once

#include "Files/Graphics/Graphics_Clear.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The current target's pixels, 0xAARRGGBB, top row first: what the device has drawn so far (flush
// the batch first for what is still queued).
inline std::vector<uint32_t> Fixture_ReadTarget(int width, int height) {
    std::vector<uint32_t> argb(size_t(width) * size_t(height));
    EXPECT_TRUE(Graphics_ReadTargetPixels(0, 0, width, height, argb.data()));
    return argb;
}

inline std::vector<uint8_t> Fixture_Rgba(const std::vector<uint32_t> &argb) {
    std::vector<uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (uint32_t c : argb)
        rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    return rgba;
}

// Compares RGBA rows (top row first) with images/<name>.png, or rewrites it.
inline void Fixture_ExpectImage(const std::string &name, int width, int height,
                                const std::vector<uint8_t> &rgba) {
    std::string path = std::string(TEST_SOURCE_DIR) + "/images/" + name + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (std::getenv("GRAPHICS_UPDATE_IMAGES")) {
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
        return;
    }
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> expected(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr));
    ASSERT_EQ(static_cast<int>(image.width), width);
    ASSERT_EQ(static_cast<int>(image.height), height);
    int wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (std::memcmp(&rgba[i], &expected[i], 4) != 0 && wrong++ < 5)
            ADD_FAILURE() << name << ": pixel " << (i / 4) % width << ", " << (i / 4) / width << " differs";
    EXPECT_EQ(wrong, 0) << name;
}

// The same for 0xAARRGGBB pixels as Fixture_ReadTarget gives them.
inline void Fixture_ExpectImage(const std::string &name, int width, int height,
                                const std::vector<uint32_t> &argb) {
    Fixture_ExpectImage(name, width, height, Fixture_Rgba(argb));
}
