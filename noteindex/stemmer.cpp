// Porter's stemming algorithm in the form of its author's reference code,
// which departs from the 1980 paper in three ways: words of one or two
// letters are left alone, "bli" becomes "ble", and "logi" becomes "log".
#include "noteindex/stemmer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Whether a letter is a consonant: a, e, i, o and u are not, y is one first
// and after a vowel, every other character is one.
bool consonant_letter(char ch, bool first, bool previous_consonant)
{
    switch (ch) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
        return false;
    case 'y':
        return first || !previous_consonant;
    default:
        return true;
    }
}

struct porter {
    nidx_stemmer &z;

    bool cons(int i) const { return nidx_stem_is_consonant(&z, i); }

    // Number of vowel-consonant sequences in b[0..j], in one walk: each
    // letter's class follows from the one before it.
    int measure() const
    {
        int n = 0;
        bool previous = true;
        for (int i = 0; i <= z.j; i++) {
            const bool consonant = consonant_letter(z.b[i], i == 0, previous);
            if (consonant && !previous) n++;
            previous = consonant;
        }
        return n;
    }

    bool vowel_in_stem() const
    {
        for (int i = 0; i <= z.j; i++)
            if (!cons(i)) return true;
        return false;
    }

    // Two equal ASCII letters: two equal bytes from 0x80 up may be the end of
    // one character, which dropping the second would cut in two.
    bool double_consonant(int i) const
    {
        return i >= 1 && static_cast<unsigned char>(z.b[i]) < 0x80 && z.b[i] == z.b[i - 1] &&
               cons(i);
    }

    // consonant-vowel-consonant ending at i, the last not w, x or y.
    bool cvc(int i) const
    {
        if (i < 2 || !cons(i) || cons(i - 1) || !cons(i - 2)) return false;
        const char ch = z.b[i];
        return ch != 'w' && ch != 'x' && ch != 'y';
    }

    bool ends(const char *s)
    {
        const int length = static_cast<int>(strlen(s));
        if (length > z.k + 1 || memcmp(z.b + z.k - length + 1, s, static_cast<size_t>(length)) != 0)
            return false;
        z.j = z.k - length;
        return true;
    }

    void set_to(const char *s)
    {
        const int length = static_cast<int>(strlen(s));
        memmove(z.b + z.j + 1, s, static_cast<size_t>(length));
        z.k = z.j + length;
    }

    void replace(const char *s)
    {
        if (measure() > 0) set_to(s);
    }

    // Plurals and -ed or -ing.
    void step1ab()
    {
        if (z.b[z.k] == 's') {
            if (ends("sses"))
                z.k -= 2;
            else if (ends("ies"))
                set_to("i");
            else if (z.b[z.k - 1] != 's')
                z.k--;
        }
        if (ends("eed")) {
            if (measure() > 0) z.k--;
        } else if ((ends("ed") || ends("ing")) && vowel_in_stem()) {
            z.k = z.j;
            if (ends("at"))
                set_to("ate");
            else if (ends("bl"))
                set_to("ble");
            else if (ends("iz"))
                set_to("ize");
            else if (double_consonant(z.k)) {
                z.k--;
                const char ch = z.b[z.k];
                if (ch == 'l' || ch == 's' || ch == 'z') z.k++;
            } else if (measure() == 1 && cvc(z.k))
                set_to("e");
        }
    }

    // Terminal y to i when there is another vowel in the stem.
    void step1c()
    {
        if (ends("y") && vowel_in_stem()) z.b[z.k] = 'i';
    }

    // Tries the pairs in order; the first suffix that ends the word decides.
    bool first_of(std::initializer_list<std::pair<const char *, const char *>> pairs)
    {
        for (const auto &[suffix, replacement] : pairs) {
            if (ends(suffix)) {
                replace(replacement);
                return true;
            }
        }
        return false;
    }

    // Double suffixes to single ones.
    void step2()
    {
        switch (z.b[z.k - 1]) {
        case 'a':
            first_of({{"ational", "ate"}, {"tional", "tion"}});
            break;
        case 'c':
            first_of({{"enci", "ence"}, {"anci", "ance"}});
            break;
        case 'e':
            first_of({{"izer", "ize"}});
            break;
        case 'l':
            first_of(
                {{"bli", "ble"}, {"alli", "al"}, {"entli", "ent"}, {"eli", "e"}, {"ousli", "ous"}});
            break;
        case 'o':
            first_of({{"ization", "ize"}, {"ation", "ate"}, {"ator", "ate"}});
            break;
        case 's':
            first_of({{"alism", "al"}, {"iveness", "ive"}, {"fulness", "ful"}, {"ousness", "ous"}});
            break;
        case 't':
            first_of({{"aliti", "al"}, {"iviti", "ive"}, {"biliti", "ble"}});
            break;
        case 'g':
            first_of({{"logi", "log"}});
            break;
        default:
            break;
        }
    }

    // -ic-, -full, -ness and the like.
    void step3()
    {
        switch (z.b[z.k]) {
        case 'e':
            first_of({{"icate", "ic"}, {"ative", ""}, {"alize", "al"}});
            break;
        case 'i':
            first_of({{"iciti", "ic"}});
            break;
        case 'l':
            first_of({{"ical", "ic"}, {"ful", ""}});
            break;
        case 's':
            first_of({{"ness", ""}});
            break;
        default:
            break;
        }
    }

    bool ends_any(std::initializer_list<const char *> suffixes)
    {
        for (const char *s : suffixes)
            if (ends(s)) return true;
        return false;
    }

    // Drops -ant, -ence and the like in a word of measure above 1.
    void step4()
    {
        bool found = false;
        switch (z.b[z.k - 1]) {
        case 'a':
            found = ends_any({"al"});
            break;
        case 'c':
            found = ends_any({"ance", "ence"});
            break;
        case 'e':
            found = ends_any({"er"});
            break;
        case 'i':
            found = ends_any({"ic"});
            break;
        case 'l':
            found = ends_any({"able", "ible"});
            break;
        case 'n':
            found = ends_any({"ant", "ement", "ment", "ent"});
            break;
        case 'o':
            found = (ends("ion") && z.j >= 0 && (z.b[z.j] == 's' || z.b[z.j] == 't')) || ends("ou");
            break;
        case 's':
            found = ends_any({"ism"});
            break;
        case 't':
            found = ends_any({"ate", "iti"});
            break;
        case 'u':
            found = ends_any({"ous"});
            break;
        case 'v':
            found = ends_any({"ive"});
            break;
        case 'z':
            found = ends_any({"ize"});
            break;
        default:
            break;
        }
        if (found && measure() > 1) z.k = z.j;
    }

    // A final -e, and -ll to -l, in longer words.
    void step5()
    {
        z.j = z.k;
        if (z.b[z.k] == 'e') {
            const int a = measure();
            if (a > 1 || (a == 1 && !cvc(z.k - 1))) z.k--;
        }
        if (z.b[z.k] == 'l' && double_consonant(z.k) && measure() > 1) z.k--;
    }
};

} // namespace

extern "C" nidx_stemmer *nidx_stemmer_new(void)
{
    return static_cast<nidx_stemmer *>(calloc(1, sizeof(nidx_stemmer)));
}

extern "C" void nidx_stemmer_free(nidx_stemmer *stemmer)
{
    free(stemmer);
}

extern "C" bool nidx_stem_is_consonant(const nidx_stemmer *z, int i)
{
    if (!z || !z->b || i < 0) return false;
    // Only a y depends on the letter before it: walk back over a run of y's
    // and forward again, instead of recursing once per letter of the run.
    int p = i;
    while (p > 0 && z->b[p] == 'y')
        p--;
    bool consonant = consonant_letter(z->b[p], p == 0, true);
    while (p < i)
        consonant = consonant_letter(z->b[++p], false, consonant);
    return consonant;
}

extern "C" int nidx_stem(nidx_stemmer *stemmer, char *b, int k)
{
    if (!stemmer || !b) return k;
    stemmer->b = b;
    stemmer->k = k;
    stemmer->j = 0;
    if (k <= 1) return k;
    porter p{*stemmer};
    p.step1ab();
    if (stemmer->k > 0) {
        p.step1c();
        p.step2();
        p.step3();
        p.step4();
        p.step5();
    }
    return stemmer->k;
}

extern "C" void nidx_stem_stream(nidx_stemmer *stemmer, FILE *input)
{
    if (!stemmer || !input) return;
    std::string word;
    word.reserve(50);
    auto flush = [&] {
        if (word.empty()) return;
        const int end = nidx_stem(stemmer, word.data(), static_cast<int>(word.size()) - 1);
        word.resize(static_cast<size_t>(end + 1));
        printf("%s", word.c_str());
        word.clear();
    };
    int ch;
    while ((ch = fgetc(input)) != EOF) {
        if (isupper(ch) || islower(ch)) {
            word.push_back(static_cast<char>(tolower(ch)));
        } else {
            flush();
            putchar(ch);
        }
    }
    flush();
}
