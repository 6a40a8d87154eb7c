// Entries of the engine's own entry layer that a game does not call: they take records
// (ColorFormat, GraphImage) that only the engine completes. Kept beside the public ones in
// api_entry.cpp; the shell and the tests include this header, a game never does.
#pragma once

#include <cstdint>

struct ColorFormat;
struct GraphImage;

// Address of the display's 32-byte pixel format record.
const void* ApiGetScreenPixelFormat();
int ApiBuildColorFormat(ColorFormat* format, int bit_depth, std::uint32_t red_mask, std::uint32_t green_mask,
                        std::uint32_t blue_mask, std::uint32_t alpha_mask);
int ApiMakeRgbPixelFormat(void* pixel_format, int bit_count, std::uint32_t red_mask, std::uint32_t green_mask,
                          std::uint32_t blue_mask, std::uint32_t alpha_mask);
int ApiDeleteAllSoftImages();
int ApiCreateXrgb32GraphImage(int width, int height, GraphImage* image);
int ApiFreeGraphImage(GraphImage* image);
