#pragma once
// What the tests that drive the real window under Xvfb share: xdotool runs,
// pauses between its steps, the 800 x 600 window's points and its PNG
// screenshots read back.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

inline void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

inline void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The window is 800 x 600 at the screen's corner: interface units times 1.25.
inline std::string at(float x, float y) {
    return std::to_string(int(x * 1.25f)) + " " + std::to_string(int(y * 1.25f));
}

inline bool readPng(const std::string& path, int& width, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}
