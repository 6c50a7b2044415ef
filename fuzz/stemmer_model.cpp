// Checks the stemmer and the stop-word matcher against a plain model. The
// model follows the steps of the 1980 stemming algorithm one by one, with
// the reference program's three departures (words of one or two letters
// stay, "bli" becomes "ble", "logi" becomes "log"). Words are random
// letters (now and then a digit, "-", a byte from 0x80 up or a whole
// character) or a short root with English suffixes, so that every rule of
// every step is reached. For each word: the consonant test at every
// position, the stem (one stemmer reused for all words, the word in a buffer
// of its own length; whole characters stay whole), and the longest stop
// word that starts it. Then normalisation: a token of mixed case, accented
// letters and "-" is folded, dropped when it is a whole stop word (stop
// words on) and stemmed when a stemmer is given; a text of such tokens
// builds the same filter as adding the model's forms one by one.
#include <fuzzer/FuzzedDataProvider.h>

#include "noteindex/bloom.h"
#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/note_text.h"
#include "noteindex/stemmer.h"
#include "noteindex/stopwords.h"

#include "fuzz/stop_words_model.hpp"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

size_t stop_length(const std::string &token)
{
    size_t best = 0;
    for (const char *w : fuzz_support::stop_words) {
        const size_t n = std::strlen(w);
        if (n > best && token.compare(0, n, w) == 0) best = n;
    }
    return best;
}

bool vowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// The stemming steps on b[0..k], written out as the algorithm states them.
struct Porter {
    std::string b;
    int k;
    int j = 0;

    bool cons(int i) const
    {
        bool c = true;
        for (int p = 0; p <= i; p++)
            c = vowel(b[p]) ? false : b[p] == 'y' ? (p == 0 || !c) : true;
        return c;
    }
    // Number of vowel-consonant sequences in b[0..j].
    int m() const
    {
        int n = 0;
        for (int i = 1; i <= j; i++)
            if (!cons(i - 1) && cons(i)) n++;
        return n;
    }
    bool vowel_in_stem() const
    {
        for (int i = 0; i <= j; i++)
            if (!cons(i)) return true;
        return false;
    }
    // A doubled letter; never the two equal last bytes of one character.
    bool double_consonant(int i) const
    {
        return i >= 1 && static_cast<unsigned char>(b[i]) < 0x80 && b[i] == b[i - 1] && cons(i);
    }
    bool cvc(int i) const
    {
        return i >= 2 && cons(i) && !cons(i - 1) && cons(i - 2) && b[i] != 'w' && b[i] != 'x' &&
               b[i] != 'y';
    }
    bool ends(const std::string &s)
    {
        const int n = static_cast<int>(s.size());
        if (n > k + 1 || b.compare(static_cast<size_t>(k - n + 1), s.size(), s) != 0) return false;
        j = k - n;
        return true;
    }
    void set_to(const std::string &s)
    {
        b.replace(static_cast<size_t>(j + 1), s.size(), s);
        k = j + static_cast<int>(s.size());
    }
    // Replaces a matched suffix when the stem before it has a measure above 0.
    void replace(const std::string &s)
    {
        if (m() > 0) set_to(s);
    }
    // The first suffix of the list that the word ends with decides.
    struct rule {
        const char *suffix;
        const char *by;
    };
    template <size_t N> void first_rule(const rule (&rules)[N])
    {
        for (const rule &r : rules)
            if (ends(r.suffix)) return replace(r.by);
    }

    void step1ab()
    {
        if (b[k] == 's') {
            if (ends("sses"))
                k -= 2;
            else if (ends("ies"))
                set_to("i");
            else if (b[k - 1] != 's')
                k--;
        }
        if (ends("eed")) {
            if (m() > 0) k--;
        } else if ((ends("ed") || ends("ing")) && vowel_in_stem()) {
            k = j;
            if (ends("at"))
                set_to("ate");
            else if (ends("bl"))
                set_to("ble");
            else if (ends("iz"))
                set_to("ize");
            else if (double_consonant(k)) {
                k--;
                if (b[k] == 'l' || b[k] == 's' || b[k] == 'z') k++;
            } else if (m() == 1 && cvc(k))
                set_to("e");
        }
    }
    void step1c()
    {
        if (ends("y") && vowel_in_stem()) b[static_cast<size_t>(k)] = 'i';
    }
    void step2()
    {
        static const rule rules[] = {
            {"ational", "ate"}, {"tional", "tion"}, {"enci", "ence"},   {"anci", "ance"},
            {"izer", "ize"},    {"bli", "ble"},     {"alli", "al"},     {"entli", "ent"},
            {"eli", "e"},       {"ousli", "ous"},   {"ization", "ize"}, {"ation", "ate"},
            {"ator", "ate"},    {"alism", "al"},    {"iveness", "ive"}, {"fulness", "ful"},
            {"ousness", "ous"}, {"aliti", "al"},    {"iviti", "ive"},   {"biliti", "ble"},
            {"logi", "log"},
        };
        first_rule(rules);
    }
    void step3()
    {
        static const rule rules[] = {
            {"icate", "ic"}, {"ative", ""}, {"alize", "al"}, {"iciti", "ic"},
            {"ical", "ic"},  {"ful", ""},   {"ness", ""},
        };
        first_rule(rules);
    }
    void step4()
    {
        static const char *const suffixes[] = {"al",  "ance",  "ence", "er",  "ic",  "able", "ible",
                                               "ant", "ement", "ment", "ent", "ion", "ou",   "ism",
                                               "ate", "iti",   "ous",  "ive", "ize"};
        for (const char *s : suffixes) {
            if (!ends(s)) continue;
            const bool ion_ok =
                std::strcmp(s, "ion") != 0 || (j >= 0 && (b[j] == 's' || b[j] == 't'));
            if (ion_ok && m() > 1) k = j;
            return;
        }
    }
    void step5()
    {
        j = k;
        if (b[k] == 'e') {
            const int a = m();
            if (a > 1 || (a == 1 && !cvc(k - 1))) k--;
        }
        if (b[k] == 'l' && double_consonant(k) && m() > 1) k--;
    }

    std::string stem()
    {
        if (k <= 1) return b.substr(0, static_cast<size_t>(k + 1));
        step1ab();
        if (k > 0) {
            step1c();
            step2();
            step3();
            step4();
            step5();
        }
        return b.substr(0, static_cast<size_t>(k + 1));
    }
};

std::string model_stem(const std::string &word)
{
    Porter p{word, static_cast<int>(word.size()) - 1};
    return p.stem();
}

// Every suffix the steps look for, and the endings that their rules leave.
const char *const suffixes[] = {
    "s",       "ss",      "sses",    "ies",    "eed",     "ed",    "ing",   "at",    "bl",
    "iz",      "y",       "ational", "tional", "enci",    "anci",  "izer",  "bli",   "abli",
    "alli",    "entli",   "eli",     "ousli",  "ization", "ation", "ator",  "alism", "iveness",
    "fulness", "ousness", "aliti",   "iviti",  "biliti",  "logi",  "icate", "ative", "alize",
    "iciti",   "ical",    "ful",     "ness",   "al",      "ance",  "ence",  "er",    "ic",
    "able",    "ible",    "ant",     "ement",  "ment",    "ent",   "ion",   "sion",  "tion",
    "ou",      "ism",     "ate",     "iti",    "ous",     "ive",   "ize",   "e",     "l",
    "ll",      "le",      "ee",      "yi",     "ey",      "ly",    "ying",
};

// The other parts of random words: single bytes, and characters whose last
// two bytes are equal.
const char *const others[] = {"-", "0", "7", "\x80", "\xc3", "\xa9", "\xff", "人", "😘"};

char letter(FuzzedDataProvider &in)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzaeiouyyselt";
    return letters[in.ConsumeIntegralInRange<size_t>(0, sizeof letters - 2)];
}

std::string word(FuzzedDataProvider &in, bool letters_only)
{
    std::string w;
    if (in.ConsumeBool()) {
        const size_t n = in.ConsumeIntegralInRange<size_t>(0, 14);
        for (size_t i = 0; i < n; i++) {
            if (!letters_only && in.ConsumeIntegralInRange(0, 15) == 0) {
                w += others[in.ConsumeIntegralInRange<size_t>(0, std::size(others) - 1)];
            } else {
                w += letter(in);
            }
        }
        return w;
    }
    const size_t root = in.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < root; i++)
        w += letter(in);
    const size_t n = in.ConsumeIntegralInRange<size_t>(1, 3);
    for (size_t i = 0; i < n; i++)
        w += suffixes[in.ConsumeIntegralInRange<size_t>(0, std::size(suffixes) - 1)];
    return w;
}

// Accented letters that fold to a plain one: case folded, mark dropped.
struct accented {
    const char *utf8;
    char plain;
};
const accented accents[] = {
    {"\xc3\xa9", 'e'}, {"\xc3\x89", 'e'}, {"\xc3\xbc", 'u'},
    {"\xc3\x9c", 'u'}, {"\xc3\xaf", 'i'}, {"\xc3\xb1", 'n'},
};

std::string plain_token(FuzzedDataProvider &in)
{
    return in.ConsumeIntegralInRange(0, 3) == 0
               ? fuzz_support::stop_words[in.ConsumeIntegralInRange<size_t>(
                     0, std::size(fuzz_support::stop_words) - 1)]
               : word(in, true);
}

// A word or a stop word, now and then two joined by "-", with some letters
// upper-cased or accented (never the one after "-", which would split it).
std::string token(FuzzedDataProvider &in)
{
    std::string base = plain_token(in);
    if (!base.empty() && in.ConsumeIntegralInRange(0, 3) == 0) {
        const std::string more = plain_token(in);
        if (!more.empty()) base += "-" + more;
    }
    std::string t;
    for (size_t i = 0; i < base.size(); i++) {
        const char c = base[i];
        const int choice = in.ConsumeIntegralInRange(0, 7);
        const accented *a = nullptr;
        for (const accented &x : accents)
            if (x.plain == c && (a == nullptr || in.ConsumeBool())) a = &x;
        if (choice == 0 && c != '-')
            t += static_cast<char>(c - 'a' + 'A');
        else if (choice == 1 && a && (i == 0 || base[i - 1] != '-'))
            t += a->utf8;
        else
            t += c;
    }
    return t;
}

std::string fold(const std::string &t)
{
    std::string out;
    for (size_t i = 0; i < t.size(); i++) {
        const accented *a = nullptr;
        for (const accented &x : accents)
            if (t.compare(i, std::strlen(x.utf8), x.utf8) == 0) a = &x;
        if (a) {
            out += a->plain;
            i += std::strlen(a->utf8) - 1;
        } else {
            const char c = t[i];
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return out;
}

std::string model_normal(const std::string &t, bool stem, bool stop)
{
    std::string out = fold(t);
    if (stop && stop_length(out) == out.size()) out.clear();
    if (stem && !out.empty()) out = model_stem(out);
    return out;
}

struct stemmer_deleter {
    void operator()(nidx_stemmer *s) const { nidx_stemmer_free(s); }
};
using nidx::filter_ptr;

void check_word(nidx_stemmer *s, const std::string &w)
{
    // A buffer of the word's own length, so that a read past either end shows.
    std::vector<char> buf(w.begin(), w.end());
    Porter model{w, static_cast<int>(w.size()) - 1};
    s->b = buf.data();
    for (int i = 0; i < static_cast<int>(w.size()); i++)
        check(nidx_stem_is_consonant(s, i) == model.cons(i));

    const int last = nidx_stem(s, buf.data(), static_cast<int>(w.size()) - 1);
    check(last >= -1 && last < static_cast<int>(w.size()));
    const std::string stem(buf.data(), static_cast<size_t>(last + 1));
    check(stem == model_stem(w));
    // Stemming well-formed UTF-8 never cuts a character.
    check(nidx_utf8_invalid_at(w.c_str()) || !nidx_utf8_invalid_at(stem.c_str()));

    check(nidx_stopword_length(w.c_str()) == stop_length(w));
}

void check_normalisation(FuzzedDataProvider &in, nidx_stemmer *s)
{
    bloom_config cfg{};
    cfg.m = 512;
    cfg.k = 3;
    cfg.stem = in.ConsumeBool();
    cfg.stop = in.ConsumeBool();
    std::string text;
    filter_ptr expected(bloom_new(cfg.m, cfg.k, true, NIDX_SEED1, NIDX_SEED2));
    check(expected != nullptr);
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 8);
    for (size_t i = 0; i < n; i++) {
        const std::string t = token(in);
        if (t.empty()) continue;
        const std::string want = model_normal(t, cfg.stem, cfg.stop);
        char *got = nidx_normalize_token(t.data(), t.size(), cfg.stem ? s : nullptr, cfg);
        check(got != nullptr && got == want);
        free(got);
        if (!want.empty()) bloom_add(expected.get(), want.data(), want.size());
        static const char separators[] = " ,.'!";
        text += t;
        text += separators[in.ConsumeIntegralInRange<size_t>(0, sizeof separators - 2)];
    }
    filter_ptr built(bloom_from_text(text.c_str(), text.size(), cfg));
    check(built != nullptr && built->m == expected->m && built->bits_set == expected->bits_set);
    check(std::memcmp(built->bits, expected->bits, bloom_byte_count(built.get())) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::unique_ptr<nidx_stemmer, stemmer_deleter> s(nidx_stemmer_new());
    check(s != nullptr);
    const size_t words = in.ConsumeIntegralInRange<size_t>(1, 16);
    for (size_t i = 0; i < words && in.remaining_bytes() > 0; i++)
        check_word(s.get(), word(in, false));
    check_normalisation(in, s.get());
    return 0;
}
