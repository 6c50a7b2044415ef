// English stop words, matched as the longest prefix of a token.
#include "noteindex/stopwords.h"

#include <cstring>
#include <string_view>

namespace
{

// The search tests every word, so the order of this list has no effect on the result; each word is
// lower-case ASCII and is matched byte for byte.
constexpr std::string_view stop_words[] = {
    "a",      "about",  "above", "after", "again",   "against",   "all",        "am",
    "an",     "and",    "any",   "are",   "as",      "at",        "be",         "because",
    "been",   "before", "being", "below", "between", "both",      "but",        "by",
    "can",    "did",    "do",    "does",  "doing",   "don",       "down",       "during",
    "each",   "few",    "for",   "from",  "further", "had",       "has",        "have",
    "having", "he",     "her",   "here",  "hers",    "herself",   "him",        "himself",
    "his",    "how",    "i",     "if",    "in",      "into",      "is",         "it",
    "its",    "itself", "just",  "me",    "more",    "most",      "my",         "myself",
    "no",     "nor",    "not",   "now",   "of",      "off",       "on",         "once",
    "only",   "or",     "other", "our",   "ours",    "ourselves", "out",        "over",
    "own",    "s",      "same",  "she",   "should",  "so",        "some",       "such",
    "t",      "than",   "that",  "the",   "their",   "theirs",    "them",       "themselves",
    "then",   "there",  "these", "they",  "this",    "those",     "through",    "to",
    "too",    "under",  "until", "up",    "very",    "was",       "we",         "were",
    "what",   "when",   "where", "which", "while",   "who",       "whom",       "why",
    "will",   "with",   "you",   "your",  "yours",   "yourself",  "yourselves",
};

// Checks the count when the code is compiled, so that adding or dropping a word without meaning to
// stops the build.
static_assert(std::size(stop_words) == 127);

} // namespace

extern "C" size_t nidx_stopword_length(const char *token)
{
    // A null token gives 0, the same answer as a token that no stop word begins.
    if (!token) return 0;
    const std::string_view text(token);
    size_t longest = 0;
    for (std::string_view word : stop_words)
        if (word.size() > longest && text.starts_with(word)) longest = word.size();
    return longest;
}
