// Growth policy of DString, apart from the allocation so that tests can step
// through capacities of hundreds of MiB without allocating them.
#pragma once

#include <cstddef>

#include "markup/core/d_string.h"

// Bytes a fresh string starts with.
inline constexpr size_t kDStringInitialCapacity = 1024;
// Up to this capacity a string doubles; beyond it, it grows by this much.
inline constexpr size_t kDStringGrowthStep = 104857600; // 100 MiB

// The capacity a buffer of the given capacity grows to so that it holds
// needed bytes; the capacity itself when it already does; 0 when no size_t
// can hold the result.
size_t d_string_grown_capacity(size_t capacity, size_t needed);

// The capacity a new string starts with: 1024, doubled until it holds needed
// bytes, at any size (the 100 MiB steps are for growing strings only); 0 when
// no size_t can hold it.
size_t d_string_initial_capacity(size_t needed);

// Grows s in one step to hold at least capacity bytes, so that a string whose
// final size is known roughly is not copied at every doubling on its way
// there; false (s unchanged) when memory runs out.
bool d_string_reserve(DString *s, size_t capacity);
