// Keys and text from the input: the lines before the first empty line are
// keys, the rest is the text.  Every reported match must be a real occurrence
// of the key with that match type, the full search must find exactly the
// occurrences a naive scan finds, and the filter must keep what a greedy
// sweep from the left keeps: the longest match at the first start, then the
// same again from the end of each kept match.
#include "markup/trie.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using Match = std::tuple<size_t, size_t, uint16_t>;

std::set<Match> matches_of(trie_match *head)
{
    std::set<Match> out;
    if (head)
        for (trie_match *m = head->next; m; m = m->next)
            out.emplace(m->start, m->len, m->match_type);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find("\n\n");
    if (split == std::string::npos) return 0;

    std::vector<std::string> keys;
    for (size_t at = 0; at <= split;) {
        size_t end = input.find('\n', at);
        keys.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    std::string text = input.substr(split + 2);

    trie *t = trie_create(2);
    if (!t) return 0;
    std::vector<std::string> key_of_type(keys.size() + 1);
    for (size_t i = 0; i < keys.size() && i < 0xFFFE; ++i) {
        std::string key = keys[i].c_str(); // the trie sees the bytes before a NUL
        bool inserted = trie_insert(t, key.c_str(), static_cast<uint16_t>(i + 1));
        bool acceptable = !key.empty() && key.size() <= TRIE_KEY_LENGTH_MAX;
        if (inserted != acceptable) std::abort();
        if (inserted) key_of_type[i + 1] = key;
    }
    trie_prepare(t);

    // The bytes a search sees: up to the first NUL.
    std::string visible = text.substr(0, std::strlen(text.c_str()));
    std::set<Match> expected;
    for (size_t type = 1; type < key_of_type.size(); ++type) {
        const std::string &key = key_of_type[type];
        if (key.empty() || trie_key_match_type(t, key.c_str()) != type)
            continue; // overwritten by a later copy of the key
        for (size_t at = visible.find(key); at != std::string::npos; at = visible.find(key, at + 1))
            expected.emplace(at, key.size(), static_cast<uint16_t>(type));
    }

    trie_match *all = trie_search_all(t, text.c_str(), 0, text.size());
    std::set<Match> found = matches_of(all);
    if (found != expected || trie_match_count(all) != found.size()) std::abort();
    trie_match_list_destroy(all);

    // The set orders by start, then length: the longest at a start is the
    // last of its start.
    std::set<Match> greedy;
    size_t kept_end = 0;
    for (auto m = expected.begin(); m != expected.end(); ++m) {
        auto after = std::next(m);
        if (after != expected.end() && std::get<0>(*after) == std::get<0>(*m)) continue;
        if (std::get<0>(*m) < kept_end) continue;
        greedy.insert(*m);
        kept_end = std::get<0>(*m) + std::get<1>(*m);
    }
    trie_match *kept = trie_search_leftmost_longest(t, text.c_str(), 0, text.size());
    if (matches_of(kept) != greedy) std::abort();
    trie_match_list_destroy(kept);
    trie_destroy(t);
    return 0;
}
