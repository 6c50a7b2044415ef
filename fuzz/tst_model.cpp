// The ternary search tree and the completion requests against plain models:
// a map of keys in signed byte order for the forward tree, a set of keys for
// the tree of reversed keys, and sets of words for the context's dictionaries.
// Every answer must be the model's; rankings must be the candidates sorted by
// score, re-cased as the typed word says.
#include "editing/completion.h"
#include "editing/tst.h"
#include "editing/vx_context.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// Stops the run at once with a trap, so any failed comparison shows up as a crash at the check
// that failed.
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Listings order words by bytes read as signed chars, a prefix first.
struct signed_less {
    bool operator()(const std::string &a, const std::string &b) const
    {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                // Bytes at or above 0x80 become negative here, so a key holding one orders before
                // every ASCII key with the same bytes before it.
                return static_cast<signed char>(x) < static_cast<signed char>(y);
            });
    }
};

using word_set = std::set<std::string, signed_less>;

// Hands out the fuzz input one byte at a time from the front; every draw of a step comes from this
// one cursor.
class reader
{
  public:
    reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    // Past the end it yields 0 instead of failing, so a drained input still builds words: with n =
    // 0 a word is min_length copies of the alphabet's first byte.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    // Short strings over a few bytes, so that keys share paths; the high
    // bytes order before ASCII. Now and then a word past 4096 bytes.
    std::string word(size_t min_length, const char *alphabet)
    {
        uint8_t n = byte();
        size_t alphabet_size = std::strlen(alphabet);
        // The long branch gives 4090 to 4105 copies of the first byte plus one of the second, 4091
        // to 4106 bytes in all.
        if (n == 0xFF) return std::string(4090 + byte() % 16, alphabet[0]) + alphabet[1];
        std::string s;
        // Length is min_length plus n % 7, so n = 9 gives min_length + 2; each following byte
        // picks one alphabet byte by modulo.
        for (size_t i = 0, len = min_length + n % 7; i < len; i++)
            s += alphabet[byte() % alphabet_size];
        return s;
    }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// Bytes are drawn one at a time, so the two high bytes can turn up alone or in either order, not
// only as the pair.
const char key_bytes[] = "abAB\xC3\x80z-";
// Blanks, apostrophe, hyphen, digit and punctuation exercise the separator and digit rules of the
// harvest model.
const char text_bytes[] = "abAB lp'-1._";

// Lowers ASCII capitals only; every other byte, high bytes included, stays as it is.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Greedy, case-blind scan: each byte of word may consume the next pattern byte. "aB" in "xAyb" is
// found (A then b); an empty pattern matches any word.
bool is_subsequence(const std::string &pattern, const std::string &word)
{
    size_t i = 0;
    for (char c : word)
        if (i < pattern.size() && lower(c) == lower(pattern[i])) i++;
    return i == pattern.size();
}

bool starts_with(const std::string &s, const std::string &prefix)
{
    // A string shorter than the prefix compares unequal; an empty prefix matches everything.
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string joined(const std::vector<std::string> &words)
{
    // LF between words and none after the last; no words give the empty string.
    std::string out;
    for (size_t i = 0; i < words.size(); i++)
        out += (i ? "\n" : "") + words[i];
    return out;
}

// Candidates of a ranking: each LF ends one, a final LF adds none.
std::vector<std::string> lines(const std::string &text)
{
    // "a\n\nb" gives "a", "", "b"; empty text gives no candidates.
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = std::min(text.find('\n', start), text.size());
        out.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return out;
}

// Pieces of a ranked text: one more than its LFs.
std::vector<std::string> pieces(const std::string &text)
{
    // Always at least one piece: "" gives one empty piece and "a\n" gives "a" and "".
    std::vector<std::string> out(1);
    for (char c : text)
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

std::string take(char *s)
{
    // Callers whose call may return null must test it before calling this, as the prefix listing
    // does.
    check(s != nullptr);
    std::string out(s);
    std::free(s);
    return out;
}

// --- Scores, case classes and re-casing written out from their rules. ---

bool word_start(int previous)
{
    // -1 stands for the start of the candidate; only printable ASCII that is not alphanumeric
    // counts as punctuation, so high bytes never start a word.
    return previous < 0 || previous == ' ' || previous == '\t' ||
           (previous > ' ' && previous < 0x7F && !std::isalnum(previous));
}

uint32_t bonus(int32_t run, int previous, char c)
{
    // Consecutive matches double the bonus: run 1 adds 8, run 2 adds 16; the % 32 keeps the shift
    // in range and the sum wraps as unsigned.
    uint32_t b = run > 0 ? 4u << (static_cast<uint32_t>(run) % 32) : 0;
    if (word_start(previous)) b += 10;
    // A capital right after a small letter (C locale).
    if (std::isupper(static_cast<unsigned char>(c)) && previous >= 0 && std::islower(previous))
        b += 5;
    return b;
}

// Walks the candidate once; every typed byte it can match is taken at once. Misses before the
// first match cost 4 each for up to three, then 1; after any match misses cost 1. Candidate bytes
// left after the typed word end cost 1 each, typed bytes left over cost nothing. Example:
// score("ab","ab") is 10 (word start) + 8 (run 1) + 3 (ends on a match) = 21; score("b","ab") is
// -4 + 0 + 3 = -1.
int32_t score(const char *t, const char *c)
{
    uint32_t s = 0;
    int32_t run = 0, misses = 3;
    int previous = -1;
    for (;; c++) {
        if (!*t) {
            if (*c) return static_cast<int32_t>(s - std::strlen(c));
            break;
        }
        if (!*c) break;
        if (lower(*t) == lower(*c)) {
            s += bonus(run, previous, *c);
            t++, run++, misses = 0;
        } else {
            s -= misses > 0 ? (misses--, 4) : 1;
            run = 0;
        }
        previous = static_cast<unsigned char>(*c);
    }
    // The +3 applies only when the candidate's last byte was matched.
    return static_cast<int32_t>(s + (run > 0 ? 3 : 0));
}

// Same costs as score, but at each match it tries both taking the byte and skipping it, and keeps
// the better; skipping is tried only while depth is at most 3, so deeper levels take matches
// greedily as score does.
int32_t score_alt(const char *t, const char *c, int32_t run, int previous, int32_t misses,
                  int32_t depth)
{
    uint32_t s = 0;
    for (;; c++) {
        if (!*t && *c) return static_cast<int32_t>(s - std::strlen(c));
        if (!*t || !*c) return static_cast<int32_t>(s + (run > 0 ? 3 : 0));
        if (lower(*t) == lower(*c)) break;
        s -= misses > 0 ? (misses--, 4) : 1;
        run = 0;
        previous = static_cast<unsigned char>(*c);
    }
    int byte = static_cast<unsigned char>(*c);
    int32_t take_it = static_cast<int32_t>(
        bonus(run, previous, *c) +
        static_cast<uint32_t>(score_alt(t + 1, c + 1, run + 1, byte, 0, depth + 1)));
    int32_t best = take_it;
    if (depth <= 3) {
        // A skipped match is charged like a miss (4 while misses remain, else 1), and one miss is
        // used up.
        int32_t skip =
            static_cast<int32_t>(static_cast<uint32_t>(score_alt(
                                     t, c + 1, 0, byte, std::max(misses - 1, 0), depth + 1)) -
                                 (misses > 0 ? 4u : 1u));
        best = std::max(best, skip);
    }
    return static_cast<int32_t>(s + static_cast<uint32_t>(best));
}

// Classes from ASCII letters: 1 all capitals after the first byte ("AB"), 2 only small letters
// ("ab"), 3 mixed after the first byte ("aB"), 4 only the first byte capital ("Ab", and also "A"),
// 0 no letters ("-").
int case_class(const std::string &w)
{
    bool first = !w.empty() && w[0] >= 'A' && w[0] <= 'Z';
    bool caps = false, smalls = false;
    for (size_t i = first ? 1 : 0; i < w.size(); i++) {
        caps |= w[i] >= 'A' && w[i] <= 'Z';
        smalls |= w[i] >= 'a' && w[i] <= 'z';
    }
    if (caps && smalls) return 3;
    if (caps) return 1;
    if (first) return 4;
    return smalls ? 2 : 0;
}

// Class 1 raises every ASCII letter, class 4 raises the first byte and lowers the rest, any other
// class lowers all: recased("aBc", 4) is "Abc".
std::string recased(std::string w, int cls)
{
    for (size_t i = 0; i < w.size(); i++) {
        bool upper = cls == 1 || (cls == 4 && i == 0);
        if (upper && w[i] >= 'a' && w[i] <= 'z') w[i] = static_cast<char>(w[i] - 32);
        if (!upper && w[i] >= 'A' && w[i] <= 'Z') w[i] = static_cast<char>(w[i] + 32);
    }
    return w;
}

// The ranked text must hold the candidates (re-cased by the class, 0 or 3
// for none) sorted by descending score; equal scores in any order.
void check_ranked(const std::string &ranked, std::vector<std::string> candidates,
                  const std::string &typed, bool alternative, int cls)
{
    auto score_of = [&](const std::string &w) {
        return alternative ? score_alt(typed.c_str(), w.c_str(), 0, -1, 3, 0)
                           : score(typed.c_str(), w.c_str());
    };
    std::vector<std::pair<int32_t, std::string>> expected;
    for (const std::string &w : candidates) {
        // Each candidate's model score must equal the library's own score before the order is
        // compared.
        check(score_of(w) == (alternative ? vx_fuzzy_score_alt_start(typed.c_str(), w.c_str())
                                          : vx_fuzzy_score(typed.c_str(), w.c_str())));
        // Only classes 1 and 4 re-case the candidate; the others leave it as stored.
        expected.emplace_back(score_of(w), cls == 1 || cls == 4 ? recased(w, cls) : w);
    }
    // Stable, descending by score; ties are compared below as multisets, so their order is free.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // No candidates must give empty text, not one empty piece.
    if (expected.empty()) {
        check(ranked.empty());
        return;
    }
    std::vector<std::string> got = pieces(ranked);
    check(got.size() == expected.size());
    // Walks runs of equal expected score; both lists must hold the same words, duplicates counted,
    // within each run.
    for (size_t i = 0; i < got.size();) {
        size_t j = i;
        std::multiset<std::string> want, have;
        while (j < got.size() && expected[j].first == expected[i].first) {
            want.insert(expected[j].second);
            have.insert(got[j]);
            j++;
        }
        check(want == have);
        i = j;
    }
}

// --- The tree against its models. ---

struct trees {
    // The payloads are addresses inside payloads, so a pointer compare tells which insert a value
    // came from.
    vx_tst_node *forward = nullptr;
    std::map<std::string, int *, signed_less> forward_model;
    vx_tst_node *reversed = nullptr;
    std::map<std::string, int *, signed_less> reversed_model; // keys as read forwards
    int payloads[16] = {};

    // Runs once per input, after the last step.
    ~trees()
    {
        vx_tst_free(forward);
        vx_tst_free(reversed);
    }

    // Model listing in signed order, limited to a prefix and, when pattern is given, to its
    // subsequence matches.
    std::vector<std::string> words(const std::string &prefix, const std::string *pattern) const
    {
        std::vector<std::string> out;
        for (const auto &[w, p] : forward_model)
            if (starts_with(w, prefix) && (!pattern || is_subsequence(*pattern, w)))
                out.push_back(w);
        return out;
    }

    void check_whole()
    {
        // After every insert or delete the full listing must equal all model keys, LF-joined, in
        // signed order.
        check(take(vx_tst_list_subsequence(forward, "")) == joined(words("", nullptr)));
    }

    void step(reader &in)
    {
        uint8_t op = in.byte();
        // Keys have at least one byte, so the % key.size() draws below never divide by zero.
        std::string key = in.word(1, key_bytes);
        int *payload = &payloads[in.byte() % 16];
        switch (op % 12) {
        case 0: {
            vx_tst_node *node = vx_tst_insert(&forward, key.c_str(), payload);
            // Re-inserting a key must put the new payload on the node, as the map assignment does.
            check(node && node->payload == payload && vx_tst_find(forward, key.c_str()) == node);
            forward_model[key] = payload;
            check_whole();
            break;
        }
        case 1: {
            auto it = forward_model.find(key);
            // Deleting must return the payload stored for the key, or null when the key is absent.
            void *removed = vx_tst_delete(&forward, key.c_str());
            check(removed == (it == forward_model.end() ? nullptr : it->second));
            if (it != forward_model.end()) forward_model.erase(it);
            check_whole();
            break;
        }
        case 2: {
            auto it = forward_model.find(key);
            check(vx_tst_get(forward, key.c_str()) ==
                  (it == forward_model.end() ? nullptr : it->second));
            // The path of every stored key's prefix exists.
            if (!words(key, nullptr).empty()) check(vx_tst_find(forward, key.c_str()) != nullptr);
            break;
        }
        case 3: {
            size_t length = 0;
            void *found = vx_tst_longest_prefix(forward, key.c_str(), &length);
            const std::string *best = nullptr;
            for (const auto &[w, p] : forward_model)
                if (starts_with(key, w) && (!best || w.size() > best->size())) best = &w;
            check(found == (best ? forward_model[*best] : nullptr));
            if (best) check(length == best->size());
            break;
        }
        case 4: {
            std::string prefix = key.substr(0, in.byte() % (key.size() + 1));
            char *listed = vx_tst_list_prefix(forward, prefix.c_str());
            std::vector<std::string> want = words(prefix, nullptr);
            // An empty prefix must list nothing; a null listing for a non-empty prefix is allowed
            // only when no model key has it.
            if (prefix.empty() || !listed) {
                check(!listed && (prefix.empty() || want.empty()));
                break;
            }
            check(take(listed) == joined(want));
            break;
        }
        case 5: {
            std::string pattern = key.substr(0, in.byte() % (key.size() + 1));
            check(take(vx_tst_list_subsequence(forward, pattern.c_str())) ==
                  joined(words("", &pattern)));
            break;
        }
        case 6: {
            size_t position = in.byte() % key.size();
            // Inserting a key made of the text's first bytes, or a whole key.
            std::string stored = op & 0x10 ? key.substr(0, position + 1) : key;
            bool fresh = !reversed_model.count(stored);
            bool set = op & 0x10
                           ? vx_tst_insert_reversed_at(&reversed, key.c_str(), payload, position)
                           : vx_tst_insert_reversed(&reversed, key.c_str(), payload);
            // Insert reports success only for a new key; the model keeps the first payload, so
            // later gets check that a repeat insert left it in place.
            check(set == fresh);
            if (fresh) reversed_model[stored] = payload;
            break;
        }
        case 7: {
            // The plain delete with the key reversed removes a reversed entry, so the reversed
            // tree holds its keys byte-reversed.
            std::string backwards(key.rbegin(), key.rend());
            auto it = reversed_model.find(key);
            check(vx_tst_delete(&reversed, backwards.c_str()) ==
                  (it == reversed_model.end() ? nullptr : it->second));
            if (it != reversed_model.end()) reversed_model.erase(it);
            break;
        }
        case 8: {
            size_t position = in.byte() % key.size();
            std::string part = key.substr(0, position + 1);
            auto it = reversed_model.find(part);
            void *want = it == reversed_model.end() ? nullptr : it->second;
            check(vx_tst_get_reversed_at(reversed, key.c_str(), position) == want);
            // The positional lookup and the lookup of the cut string must both give the model's
            // payload.
            check(vx_tst_get_reversed(reversed, part.c_str()) == want);
            break;
        }
        case 9: {
            size_t position = in.byte() % key.size();
            std::string part = key.substr(0, position + 1);
            const std::string *best = nullptr;
            // Longest model key that ends part: with part "abA" and keys "A" and "bA" it picks
            // "bA", and start must be 3 - 2 = 1.
            for (const auto &[w, p] : reversed_model)
                if (w.size() <= part.size() &&
                    part.compare(part.size() - w.size(), w.size(), w) == 0 &&
                    (!best || w.size() > best->size()))
                    best = &w;
            void *want = best ? reversed_model[*best] : nullptr;
            size_t start = 0;
            check(vx_tst_longest_suffix_at(reversed, key.c_str(), position, &start) == want);
            if (best) check(start == part.size() - best->size());
            check(vx_tst_longest_suffix(reversed, part.c_str(), &start) == want);
            if (best) check(start == part.size() - best->size());
            break;
        }
        case 10: {
            std::string backwards(key.rbegin(), key.rend());
            check(take(vx_reverse_copy(key.c_str())) == backwards);
            // Putting the bytes from a start on yields them reversed.
            size_t start = in.byte() % (key.size() + 1);
            char *buffer = nullptr;
            // Each put must report key.size(); the buffer then holds the bytes from start on,
            // reversed: key "abc" with start 1 gives "cb".
            vx_reverse_buffer_reset(&buffer, key.c_str(), start);
            for (size_t i = start; i < key.size(); i++)
                check(vx_reverse_buffer_put(&buffer, key.c_str(), i, key[i]) == key.size());
            // With start at key.size() no put runs, yet the reset buffer must still be non-null
            // for take.
            check(take(buffer) == backwards.substr(0, key.size() - start));
            break;
        }
        case 11: {
            // A tree that owns its payloads gives them all back to free.
            vx_tst_node *owning = nullptr;
            for (const auto &[w, p] : forward_model)
                vx_tst_insert(&owning, w.c_str(), std::malloc(1));
            // Leaf only for a single one-byte key; an empty model leaves the tree null, which must
            // not count as a leaf.
            check(vx_tst_is_leaf(owning) ==
                  (forward_model.size() == 1 && forward_model.begin()->first.size() == 1));
            // Frees the tree along with the malloc'd payloads it was given.
            vx_tst_free_all(owning);
            break;
        }
        }
    }
};

// --- The context's dictionaries against sets of words. ---

// Words of ASCII prose: after separators (blanks and punctuation, the
// apostrophe and hyphen included) a run of letters, apostrophes and hyphens
// that starts with a letter; a digit is skipped up to the next letter.
word_set harvest(const std::string &text)
{
    word_set out;
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto separator = [](char c) {
        return std::ispunct(static_cast<unsigned char>(c)) || c == ' ' || c == '\t' || c == '\n' ||
               c == '\r';
    };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i]))
            i++;
        if (i == text.size()) break;
        // A non-letter that is not a separator, such as a digit, skips everything up to the next
        // letter, separators included.
        if (!letter(text[i])) {
            i++;
            while (i < text.size() && !letter(text[i]))
                i++;
            continue;
        }
        size_t end = i;
        // A word may end in apostrophes or hyphens: "1ab x-y'" gives "ab" and "x-y'".
        while (end < text.size() && (letter(text[end]) || text[end] == '\'' || text[end] == '-'))
            end++;
        out.insert(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// One entry per line, blanks before it skipped, those after it kept.
void add_lines(word_set &set, const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        // "ab \n \tB\r\n" gives "ab " and "B": leading blanks and line ends are skipped, trailing
        // blanks kept.
        while (i < text.size() && std::strchr(" \t\n\r", text[i]))
            i++;
        size_t end = i;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            end++;
        if (end > i) set.insert(text.substr(i, end - i));
        i = end;
    }
}

std::vector<std::string> matching(const word_set &set, const std::string &typed, bool prefix)
{
    std::vector<std::string> out;
    for (const std::string &w : set)
        if (prefix ? starts_with(w, typed) : is_subsequence(typed, w)) out.push_back(w);
    return out;
}

void completions(reader &in)
{
    // Two separate bytes turn internal and external completion on or off.
    uint64_t options = (in.byte() & 1 ? SMART_INTERNAL_COMPLETE : 0) |
                       (in.byte() & 1 ? SMART_EXTERNAL_COMPLETE : 0);
    std::string initial = in.word(0, text_bytes);
    Vexlo *ctx = vx_new(initial.c_str(), VX_NONE, options);
    check(ctx != nullptr);
    word_set external, custom, internal;
    // Starts stale so the first query harvests the initial text; edits set it again.
    bool stale = true;

    auto refresh = [&](const std::string &typed) {
        // Re-harvests only when internal completion is on and the text changed since the last
        // harvest.
        if (!(options & SMART_INTERNAL_COMPLETE) || !stale) return;
        const DString *text = vx_text(ctx);
        internal = harvest(std::string(text->text, text->length));
        // The typed word itself is never offered from the text.
        internal.erase(typed);
        stale = false;
    };

    for (int steps = 0; in.more() && steps < 64; steps++) {
        uint8_t op = in.byte();
        // The high bit draws the typed word from the key alphabet, bringing high bytes; 0x40 picks
        // the alternative scorer.
        std::string typed = in.word(0, op & 0x80 ? key_bytes : text_bytes);
        bool alternative = op & 0x40;
        switch (op % 10) {
        case 0:
            vx_add_completion_word(ctx, typed.c_str());
            if (!typed.empty()) external.insert(typed);
            break;
        case 1: {
            // Three entries with blank padding and a CR LF end, so the list parser's trimming is
            // exercised.
            std::string list =
                typed + "\n \t" + in.word(0, text_bytes) + "\r\n" + in.word(0, key_bytes);
            if (op & 0x20) {
                vx_replace_completion_word_list(ctx, list.c_str());
                external.clear();
            } else {
                vx_add_completion_word_list(ctx, list.c_str());
            }
            add_lines(external, list);
            break;
        }
        case 2:
            if (op & 0x20) {
                vx_erase_completion_words(ctx);
                external.clear();
            } else {
                vx_erase_custom_completions(ctx);
                custom.clear();
            }
            break;
        case 9: {
            // The model harvests ASCII prose only.
            std::string prose = in.word(0, text_bytes) + typed + in.word(0, text_bytes);
            // Prose holding either high byte of the key alphabet is skipped, since the harvest
            // model covers ASCII only.
            if (prose.find_first_of("\xC3\x80") != std::string::npos) break;
            if (op & 0x20) {
                vx_replace_completion_words_from_text(ctx, prose.c_str());
                external.clear();
            } else {
                vx_add_completion_words_from_text(ctx, prose.c_str());
            }
            external.merge(harvest(prose));
            break;
        }
        case 3:
            vx_add_custom_completion_word(ctx, typed.c_str());
            if (!typed.empty()) custom.insert(typed);
            break;
        case 4: {
            uint64_t length = vx_text(ctx)->length;
            uint64_t at = in.byte() % (length + 1);
            // Edits keep the text ASCII, which the harvest model covers.
            std::string inserted = in.word(0, text_bytes);
            // at lies in 0..length and the replaced span in 0..length - at, so the edit always
            // lies inside the text.
            vx_replace(ctx, at, in.byte() % (length - at + 1), inserted.c_str(), VX_NONE);
            stale = true;
            break;
        }
        case 5: {
            refresh(typed);
            char *got = vx_prefix_completions(ctx, typed.c_str());
            std::string want; // an empty prefix lists nothing
            if (typed.empty()) {
                check(!got);
                break;
            }
            // Internal matches come first; a non-empty internal list is followed by LF even when
            // no external words follow.
            if (options & SMART_INTERNAL_COMPLETE) {
                want = joined(matching(internal, typed, true));
                if (!want.empty()) want += '\n';
            }
            if (options & SMART_EXTERNAL_COMPLETE) want += joined(matching(external, typed, true));
            if (!got) {
                check(want.empty());
                break;
            }
            // A non-null answer also requires some completion option to be on.
            check(options != 0 && take(got) == want);
            break;
        }
        case 6: {
            refresh(typed);
            std::vector<std::string> candidates;
            // External candidates first, then internal, without removing duplicates; the ranked
            // text must list a word once for each set that holds it.
            if (options & SMART_EXTERNAL_COMPLETE) candidates = matching(external, typed, false);
            if (options & SMART_INTERNAL_COMPLETE)
                for (const std::string &w : matching(internal, typed, false))
                    candidates.push_back(w);
            check_ranked(take(vx_fuzzy_completions(ctx, typed.c_str(), alternative)), candidates,
                         typed, alternative, case_class(typed));
            check(vx_case_class(typed.c_str(), -1) == case_class(typed));
            break;
        }
        case 7:
            check_ranked(take(vx_fuzzy_custom_completions(ctx, typed.c_str(), alternative)),
                         matching(custom, typed, false), typed, alternative, 0);
            break;
        case 8: {
            // Ranking any LF-joined candidates, empty ones included.
            std::string text = in.word(0, "ab\nA_ B");
            std::vector<std::string> candidates = lines(text);
            check_ranked(take(vx_fuzzy_rank(typed.c_str(), text.c_str(), alternative)), candidates,
                         typed, alternative, 0);
            int cls = in.byte() % 5;
            std::string recasing = text;
            vx_apply_case_class(recasing.data(), -1, cls);
            std::string want = text;
            // Class 3 leaves the text unchanged; for the others each line is re-cased in place,
            // class 0 keeping it, and the walk stops at the first empty line.
            if (cls != 3) {
                size_t start = 0;
                while (start < want.size() && want[start] != '\n') {
                    size_t lf = std::min(want.find('\n', start), want.size());
                    std::string line = want.substr(start, lf - start);
                    want.replace(start, line.size(), cls == 0 ? line : recased(line, cls));
                    start = lf + 1;
                }
            }
            check(recasing == want);
            break;
        }
        }
    }
    // Ends every completion run; the models go out of scope with it.
    vx_free(ctx, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reader in(data, size);
    // The first byte's low bit chooses between the completion run and the tree run.
    if (in.byte() & 1) {
        completions(in);
        return 0;
    }
    trees t;
    // At most 256 steps; the trees are freed by the destructor when t leaves scope.
    for (int steps = 0; in.more() && steps < 256; steps++)
        t.step(in);
    return 0;
}
