/*
 * Computes the buffer sizes DString grows to: doubling from 1024 bytes while at or below 100 MiB,
 * then adding whole 100 MiB steps, with 0 when no size_t holds the result.
 */
#include "markup/core/d_string_growth.hpp"

#include <cstdint>

size_t d_string_grown_capacity(size_t capacity, size_t needed)
{
    size_t grown = capacity ? capacity : kDStringInitialCapacity;
    while (grown < needed && grown <= kDStringGrowthStep)
        grown *= 2;
    if (grown >= needed) return grown;
    // Past 100 MiB: as many 100 MiB steps as the shortfall takes, in one go.
    size_t shortfall = needed - grown;
    // Rounds the shortfall up to whole steps: 200 MiB held and 450 MiB needed gives 3 steps and
    // 500 MiB.
    size_t steps = shortfall / kDStringGrowthStep + (shortfall % kDStringGrowthStep != 0);
    if (steps > (SIZE_MAX - grown) / kDStringGrowthStep) return 0;
    return grown + steps * kDStringGrowthStep;
}

size_t d_string_initial_capacity(size_t needed)
{
    size_t capacity = kDStringInitialCapacity;
    while (capacity < needed) {
        if (capacity > SIZE_MAX / 2) return 0;
        capacity *= 2;
    }
    return capacity;
}
