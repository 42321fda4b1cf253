/* clock.h - the millisecond tick count, in place of the system's tick counter. */
#ifndef QX_PLATFORM_CLOCK_H
#define QX_PLATFORM_CLOCK_H

#include <stdint.h>

/* Milliseconds of a monotonic clock as an unsigned 32-bit number, which wraps after about
 * 49.7 days; take differences of two readings in unsigned arithmetic. */
uint32_t tick_count_ms(void);

#endif
