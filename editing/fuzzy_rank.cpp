/*
 * Ranks a newline-separated candidate list for the typed text: each line of a private copy is
 * scored by one of the two scorers, the lines are sorted highest score first, and they are joined
 * back with LF into a malloc'd string the caller frees.
 */
#include "editing/completion.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" char *vx_fuzzy_rank(const char *typed, const char *candidates, bool alternative_scorer)
{
    if (!typed || !candidates) return nullptr;
    // Items point into this copy, which is cut in place, so it must outlive the list.
    std::string copy(candidates);
    std::string out;
    if (!copy.empty()) {
        vx_scored_list *list = vx_scored_list_new();
        if (!list) return nullptr;
        // Each LF ends a candidate; a final LF adds none.
        char *start = copy.data();
        char *stop = start + copy.size();
        bool ok = true;
        while (ok && start < stop) {
            char *lf =
                static_cast<char *>(std::memchr(start, '\n', static_cast<size_t>(stop - start)));
            char *end = lf ? lf : stop;
            *end = '\0';
            int32_t score = alternative_scorer ? vx_fuzzy_score_alt_start(typed, start)
                                               : vx_fuzzy_score(typed, start);
            ok = vx_scored_list_push(list, score, start);
            start = end + 1;
        }
        // A failed push discards the whole ranking rather than returning part of it.
        if (!ok) {
            vx_scored_list_free(list);
            return nullptr;
        }
        vx_scored_list_sort(list);
        for (size_t i = 0; i < list->count; i++) {
            if (i) out += '\n';
            out += list->items[i].text;
        }
        vx_scored_list_free(list);
    }
    // Empty candidates give an empty string, not NULL.
    char *result = static_cast<char *>(std::malloc(out.size() + 1));
    if (result) std::memcpy(result, out.c_str(), out.size() + 1);
    return result;
}
