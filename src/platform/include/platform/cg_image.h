#pragma once
// The platform image: straight (not premultiplied) 8-bit red, green, blue and alpha per pixel,
// rows packed, top row first. Shared by reference count, like the platform's own images.
#include <cstdint>
#include <vector>

struct CGImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    int refCount = 1;
};
CGImage* CGImageCreateRGBA(int width, int height);  // zero-filled; null for a bad size
CGImage* CGImageRetain(CGImage* image);
void CGImageRelease(CGImage* image);
