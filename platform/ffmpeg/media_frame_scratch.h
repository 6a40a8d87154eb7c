// The frame a stream's pictures pass through on their way into a surface
// (media_frame_surface.cpp): 32-bit pixels of the stream's size, made at the first use
// and freed with the stream, so that a closed movie leaves nothing of its size behind.
#pragma once

#include <cstdint>

struct MediaStream;

// The stream's scratch frame, laid out as MediaStreamGetFrameLayout tells.
std::uint8_t* MediaStreamScratchFrame(MediaStream* stream);
