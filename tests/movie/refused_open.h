// The check of a movie too large for the memory bound: refused at the open, with the
// size left as it was, the log's texts, and next to no memory taken on the way.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/movie/movie.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_log.h"

namespace movie_test {

// Opens `path` on a fresh log and expects the open to fail with `log` written, lifting the
// process's peak by less than 16 MiB.
inline void ExpectRefusedWithinLittleMemory(const char* path, const std::string& log) {
    StartTestLog();
    ResetPeakResident();
    int movie = 0, width = -1, height = -1;
    const std::uint64_t growth = PeakGrowthOf([&] { movie = OpenMovie(path, &width, &height, 0); });
    EXPECT_EQ(movie, -1);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_LT(growth, 16ull * 1024 * 1024);
    EXPECT_EQ(ReadTestLogWithoutStamps(), log);
}

}  // namespace movie_test
