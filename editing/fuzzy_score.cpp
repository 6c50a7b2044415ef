/*
 * Scores how well typed text matches a candidate as a case-insensitive subsequence, reading the
 * candidate one byte at a time. Matches earn bonuses for runs, for following nothing or whitespace
 * or punctuation, and for an upper-case byte after a lower-case one. While leading misses remain
 * before the first match, each miss costs 4; after that it costs 1. Candidate bytes left over once
 * all of typed has matched cost 1 each. vx_fuzzy_score takes every match greedily, while
 * vx_fuzzy_score_alt also tries skipping a match for the first few branches, carrying its position
 * in vx_fuzzy_state, whose update mirrors the greedy loop.
 */
#include "editing/completion.h"

#include "editing/ascii_case.hpp"
#include "markup/core/char_class.h"

#include <algorithm>
#include <cstring>

// Scores add up in unsigned arithmetic so that they wrap like the signed
// 32-bit integer they are read as, without undefined behaviour.

namespace
{

constexpr int32_t leading_misses = 3;

bool same(char a, char b)
{
    return vexlo::ascii_lower(a) == vexlo::ascii_lower(b);
}

// Bonus of a match of candidate byte c after the previous byte (-1: none).
uint32_t match_bonus(int32_t run, int previous, char c)
{
    uint32_t bonus = 0;
    // The run bonus doubles with each consecutive match: the third match in a row (run 2) adds 4
    // << 2 = 16, and the % 32 keeps the shift defined for long runs.
    if (run > 0) bonus += 4u << (static_cast<uint32_t>(run) % 32);
    if (previous < 0 || char_is_whitespace_or_punctuation(static_cast<unsigned char>(previous)))
        bonus += 10;
    if (char_is_upper(static_cast<unsigned char>(c)) && previous >= 0 &&
        char_is_lower(static_cast<unsigned char>(previous)))
        bonus += 5;
    return bonus;
}

uint32_t end_bonus(int32_t run)
{
    return run > 0 ? 3 : 0;
}

uint32_t miss(int32_t *misses_left)
{
    if (*misses_left > 0) {
        --*misses_left;
        return 4;
    }
    return 1;
}

} // namespace

extern "C" int32_t vx_fuzzy_score(const char *typed, const char *candidate)
{
    if (!typed || !candidate) return 0;
    uint32_t score = 0;
    int32_t run = 0, misses_left = leading_misses;
    int previous = -1;
    for (;;) {
        if (!*typed) {
            // Leftover candidate bytes cost one each and forfeit the end bonus.
            if (*candidate) return static_cast<int32_t>(score - std::strlen(candidate));
            break;
        }
        if (!*candidate) break;
        if (same(*typed, *candidate)) {
            score += match_bonus(run, previous, *candidate);
            typed++;
            run++;
            // Once anything has matched, every later miss costs only 1.
            misses_left = 0;
        } else {
            score -= miss(&misses_left);
            run = 0;
        }
        previous = static_cast<unsigned char>(*candidate);
        candidate++;
    }
    return static_cast<int32_t>(score + end_bonus(run));
}

extern "C" vx_fuzzy_state vx_fuzzy_state_next(vx_fuzzy_state state, bool matched, char byte)
{
    vx_fuzzy_state next;
    next.previous = static_cast<unsigned char>(byte);
    next.depth = state.depth + 1;
    next.run = matched ? state.run + 1 : 0;
    // misses_left falls the same way miss() lowers it, so a state carried through here agrees with
    // the greedy loop.
    next.misses_left = matched ? 0 : std::max(state.misses_left - 1, 0);
    return next;
}

// At a match the alternative scorer weighs taking it against skipping the
// candidate byte; only the first few matches branch, so the recursion stays
// at most a few levels deep whatever the lengths.
extern "C" int32_t vx_fuzzy_score_alt(const char *typed, const char *candidate,
                                      vx_fuzzy_state state)
{
    if (!typed || !candidate) return 0;
    uint32_t score = 0;
    for (;;) {
        if (!*typed) {
            if (*candidate) return static_cast<int32_t>(score - std::strlen(candidate));
            return static_cast<int32_t>(score + end_bonus(state.run));
        }
        if (!*candidate) return static_cast<int32_t>(score + end_bonus(state.run));
        if (!same(*typed, *candidate)) {
            score -= miss(&state.misses_left);
            state.run = 0;
            state.previous = static_cast<unsigned char>(*candidate);
            candidate++;
            continue;
        }
        uint32_t bonus = match_bonus(state.run, state.previous, *candidate);
        vx_fuzzy_state taken = vx_fuzzy_state_next(state, true, *candidate);
        // depth grows on both branches, so branching happens only at depths 0 to 3 and at most 16
        // greedy tails run.
        if (state.depth > 3) {
            score += bonus;
            state = taken;
            typed++;
            candidate++;
            continue;
        }
        int32_t take = static_cast<int32_t>(
            bonus + static_cast<uint32_t>(vx_fuzzy_score_alt(typed + 1, candidate + 1, taken)));
        // Skipping is charged what miss() would charge for this byte, taken from the state before
        // the skip.
        uint32_t skip_cost = state.misses_left > 0 ? 4 : 1;
        int32_t skip = static_cast<int32_t>(
            static_cast<uint32_t>(vx_fuzzy_score_alt(
                typed, candidate + 1, vx_fuzzy_state_next(state, false, *candidate))) -
            skip_cost);
        return static_cast<int32_t>(score + static_cast<uint32_t>(std::max(take, skip)));
    }
}

extern "C" int32_t vx_fuzzy_score_alt_start(const char *typed, const char *candidate)
{
    // The state literal is positional, so its values follow the field order of vx_fuzzy_state in
    // the header.
    return vx_fuzzy_score_alt(typed, candidate, vx_fuzzy_state{0, -1, leading_misses, 0});
}
