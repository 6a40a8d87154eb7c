// The entries of a movie display table (MovieDisplayHooks) that the tests' own tables
// share: no front surface, the DirectDraw caps left as they are, and no frame presented.
#pragma once

#include <cstdint>

#include "engine/movie/movie.h"

namespace movie_test {

inline IDirectDrawSurface7* NoFront() { return nullptr; }
inline std::uint32_t* NoCaps(std::uint32_t* buffer) { return buffer; }
inline std::uint64_t NoFlips() { return 0; }

}  // namespace movie_test
