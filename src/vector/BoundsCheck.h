#pragma once
// Index assertions of the containers. Debug and sanitizer builds define
// ORRERY_BOUNDS_CHECK=1 and stop at the first bad index; Release builds
// compile the check away, so element access stays a plain load.
#if defined(ORRERY_BOUNDS_CHECK) && ORRERY_BOUNDS_CHECK
#include <cstdlib>
#include <iostream>
#define ORRERY_ASSERT(condition)                                                     \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::cerr << __FILE__ << ':' << __LINE__ << ": assertion failed: "       \
                      << #condition << std::endl;                                    \
            std::abort();                                                            \
        }                                                                            \
    } while (false)
#else
#define ORRERY_ASSERT(condition) ((void)0)
#endif
