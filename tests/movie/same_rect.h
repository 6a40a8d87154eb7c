// Whether two rectangles are the same, edge for edge, for the overlay tests' placements.
#pragma once

#include "platform/kernel_types.h"

namespace movie_test {

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace movie_test
