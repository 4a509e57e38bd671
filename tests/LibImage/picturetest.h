// Pictures the image tests make for themselves.
#pragma once

#include <string>

namespace picturetest {

// Paints a w × h picture (a coloured gradient with a frame) and saves it in
// the given Qt format ("PNG", "JPG") at path.
void write_picture(const std::string& path, int width, int height, const char* format = "PNG");

// Writes a valid 1-bit grey PNG of width × height pixels, assembled by hand
// so that even a huge declared size costs little to make (all zero rows
// compress to almost nothing).
void write_blank_png(const std::string& path, int width, int height);

// The newest pending error's code and system text; every pending error is
// cleared.
struct Warned
{
    int code;
    std::string text;
};
Warned take_warning();

} // namespace picturetest
