/* clock.cpp - the millisecond tick count from the monotonic clock. */
#include "platform/clock.h"

#include <time.h>

uint32_t tick_count_ms(void)
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    // The product wraps in 64 bits long after the cut to 32 bits, which is the tick count's.
    uint64_t ms = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (uint32_t)ms;
}
