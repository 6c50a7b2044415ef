/*
 * Routes word completion for a context to three ternary search tree dictionaries (external,
 * internal and custom), storing every word with the context pointer as its payload. The internal
 * dictionary is rebuilt from the context's text only when SMART_INTERNAL_COMPLETE is set and
 * internal_valid is clear, and the two general completion requests refresh it first. Prefix
 * requests list internal words before external ones. Fuzzy requests join external and internal
 * words, rank them and match their case to the typed word. Returned texts are allocated with
 * malloc.
 */
#include "editing/completion.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Every stored word's payload is the context: a marker only, never freed.
void *marker(Vexlo *ctx)
{
    return ctx;
}

// Frees the whole tree and nulls the field, so the next insert starts a fresh tree.
void empty(vx_tst_node **tree)
{
    vx_tst_free(*tree);
    *tree = nullptr;
}

// Joins two optional lists with an LF after a non-empty first one that does
// not end in one (also when no second list follows).
std::string join(const char *first, const char *second)
{
    // Example: join("a\nb", "c") gives "a\nb\nc", join("a", nullptr) gives "a\n", and two null
    // lists give an empty string.
    std::string out;
    if (first) {
        out = first;
        if (!out.empty() && out.back() != '\n') out += '\n';
    }
    if (second) out += second;
    return out;
}

char *heap_copy(const std::string &s)
{
    // Uses malloc so that callers can release the result with free. It returns null when
    // allocation fails, and the copy includes the NUL.
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy) std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

} // namespace

extern "C" void vx_add_completion_word(Vexlo *ctx, const char *word)
{
    if (!ctx || !word) return;
    vx_dictionary_add_word(&ctx->external_dictionary, word, marker(ctx));
}

extern "C" void vx_add_completion_word_list(Vexlo *ctx, const char *text)
{
    if (!ctx) return;
    vx_dictionary_add_lines(&ctx->external_dictionary, text, marker(ctx));
}

extern "C" void vx_replace_completion_word_list(Vexlo *ctx, const char *text)
{
    if (!ctx) return;
    // The old words must be gone before the new list is added, or both sets would remain.
    empty(&ctx->external_dictionary);
    vx_add_completion_word_list(ctx, text);
}

extern "C" void vx_add_completion_words_from_text(Vexlo *ctx, const char *text)
{
    if (!ctx) return;
    vx_dictionary_harvest(&ctx->external_dictionary, text, marker(ctx));
}

extern "C" void vx_replace_completion_words_from_text(Vexlo *ctx, const char *text)
{
    if (!ctx) return;
    empty(&ctx->external_dictionary);
    vx_add_completion_words_from_text(ctx, text);
}

extern "C" void vx_erase_completion_words(Vexlo *ctx)
{
    if (ctx) empty(&ctx->external_dictionary);
}

extern "C" void vx_add_custom_completion_word(Vexlo *ctx, const char *word)
{
    if (!ctx || !word) return;
    vx_dictionary_add_word(&ctx->custom_dictionary, word, marker(ctx));
}

extern "C" void vx_erase_custom_completions(Vexlo *ctx)
{
    if (ctx) empty(&ctx->custom_dictionary);
}

extern "C" void vx_refresh_internal_dictionary(Vexlo *ctx, const char *typed)
{
    // While internal_valid stays set, the dictionary keeps the words of the text as it was at the
    // last rebuild.
    if (!ctx || !(ctx->options & SMART_INTERNAL_COMPLETE) || ctx->internal_valid) return;
    empty(&ctx->internal_dictionary);
    DString *text = vx_text(ctx);
    if (text) vx_dictionary_harvest(&ctx->internal_dictionary, text->text, marker(ctx));
    // A half-typed word is no completion of itself.
    if (typed) vx_tst_delete(&ctx->internal_dictionary, typed);
    // The typed word is deleted only during a rebuild. A later request for a different word, made
    // while the flag is still set, finds that earlier word still deleted and its own word still
    // listed.
    ctx->internal_valid = 1;
}

extern "C" char *vx_prefix_completions(Vexlo *ctx, const char *prefix)
{
    if (!ctx || !prefix) return nullptr;
    vx_refresh_internal_dictionary(ctx, prefix);
    char *external = ctx->options & SMART_EXTERNAL_COMPLETE
                         ? vx_tst_list_prefix(ctx->external_dictionary, prefix)
                         : nullptr;
    char *internal = ctx->options & SMART_INTERNAL_COMPLETE
                         ? vx_tst_list_prefix(ctx->internal_dictionary, prefix)
                         : nullptr;
    // The result is null only when neither list came back. An empty but non-null list still yields
    // an empty copy.
    char *result = external || internal ? heap_copy(join(internal, external)) : nullptr;
    std::free(external);
    std::free(internal);
    return result;
}

extern "C" char *vx_fuzzy_completions(Vexlo *ctx, const char *typed, bool alternative_scorer)
{
    if (!ctx || !typed) return nullptr;
    vx_refresh_internal_dictionary(ctx, typed);
    char *external = ctx->options & SMART_EXTERNAL_COMPLETE
                         ? vx_tst_list_subsequence(ctx->external_dictionary, typed)
                         : nullptr;
    char *internal = ctx->options & SMART_INTERNAL_COMPLETE
                         ? vx_tst_list_subsequence(ctx->internal_dictionary, typed)
                         : nullptr;
    // External words come first here, the reverse of the prefix order. When both lists are null,
    // ranking still receives an empty string.
    std::string candidates = join(external, internal);
    std::free(external);
    std::free(internal);

    char *ranked = vx_fuzzy_rank(typed, candidates.c_str(), alternative_scorer);
    int case_class = vx_case_class(typed, -1);
    // Only class 1 (all capitals) or class 4 (capitalised) re-cases every ranked line. For
    // example, typed "Th" is class 4 and turns "the\nthen" into "The\nThen". Small or mixed typed
    // words leave the candidates as stored.
    if (ranked && (case_class == 1 || case_class == 4)) vx_apply_case_class(ranked, -1, case_class);
    return ranked;
}

extern "C" char *vx_fuzzy_custom_completions(Vexlo *ctx, const char *typed, bool alternative_scorer)
{
    if (!ctx || !typed) return nullptr;
    // This skips the option flags and the internal refresh, and a null list yields null.
    char *words = vx_tst_list_subsequence(ctx->custom_dictionary, typed);
    char *ranked = words ? vx_fuzzy_rank(typed, words, alternative_scorer) : nullptr;
    std::free(words);
    return ranked;
}
