// Quick pictures of a part of a window straight from the X server, a few milliseconds each, for
// following something that changes faster than `import` can photograph it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kav::test {

class WindowCamera {
public:
    explicit WindowCamera(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~WindowCamera() {
        if (display_) XCloseDisplay(display_);
    }
    WindowCamera(const WindowCamera&) = delete;
    WindowCamera& operator=(const WindowCamera&) = delete;

    // The region's pixels as 8-bit RGB rows, empty when the window or the region cannot be read.
    std::vector<uint8_t> grab(const std::string& window, int x, int y, int width, int height) {
        std::vector<uint8_t> rgb;
        if (!display_) return rgb;
        XImage* image = XGetImage(display_, std::stoul(window), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return rgb;
        rgb.reserve(static_cast<size_t>(width) * height * 3);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                rgb.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> 16));
                rgb.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> 8));
                rgb.push_back(static_cast<uint8_t>(pixel & image->blue_mask));
            }
        }
        XDestroyImage(image);
        return rgb;
    }

private:
    Display* display_;
};

// Writes RGB rows as a binary PPM picture, which ImageMagick reads.
inline void write_ppm(const std::filesystem::path& file, const std::vector<uint8_t>& rgb, int width, int height) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

}  // namespace kav::test
