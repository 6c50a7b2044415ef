#include "noteindex/bloom_filter_ptr.hpp"
#include "noteindex/note_entries.hpp"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const bloom_config search_cfg{9728, 17, 0.0002f, false, false, true, true};

// Records every entry exactly, so that no false positive can hide a fault.
class recording_sink final : public nidx::entry_sink
{
  public:
    std::vector<std::string> entries;

    void add(const char *bytes, size_t len) override { entries.emplace_back(bytes, len); }
};

std::vector<std::string> entries_of(const std::string &text, bloom_config cfg = search_cfg)
{
    recording_sink sink;
    nidx_stemmer *stemmer = cfg.stem ? nidx_stemmer_new() : nullptr;
    nidx::add_text_entries(sink, text.c_str(), text.size(), stemmer, cfg);
    nidx_stemmer_free(stemmer);
    return sink.entries;
}

// The word followed by its byte prefixes, as the entries are added: the
// prefixes first, shortest first, then the word.
std::vector<std::string> with_prefixes(const std::string &word)
{
    std::vector<std::string> out;
    for (size_t n = 1; n < word.size(); n++)
        out.push_back(word.substr(0, n));
    out.push_back(word);
    return out;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Tokenizer, SearchSettingsTable)
{
    using v = std::vector<std::string>;
    struct {
        std::string text;
        v entries;
    } const cases[] = {
        {"Well-Known", with_prefixes("well-known")},
        {"a-1", {"a", "1"}},
        {"#Project", {"projectzztagz"}},
        // The tag keeps its first CJK character; a query reads the rest as words.
        {"#日本", {"日zztagz", "日zztagz", "本"}},
        {"日本語abc", {"日", "本", "語", "a", "ab", "abc"}},
        // Besides the word, the words a query reads in it, each with its prefixes.
        {"abc日本", concat({with_prefixes("abc日本"), with_prefixes("abc"), {"日", "本"}})},
        {"a—b", concat({with_prefixes("a—b"), {"a"}, with_prefixes("—"), {"b"}})},
        {"#John’s", concat({{"john’szztagz", "johnzztagz"}, with_prefixes("’"), {"s"}})},
        {" MyTagZZTAGZ", with_prefixes("mytagzztagz")},
        // A file tag starting with CJK also gets the entry of "#日本", and
        // then, as a non-ASCII file tag, the entries of "#日本" in the text.
        {" 日本ZZTAGZ",
         concat(
             {{"日zztagz", "日", "本"}, with_prefixes("zztagz"), {"日zztagz", "日zztagz", "本"}})},
        {"don't stop", concat({with_prefixes("don"), {"t"}, with_prefixes("stop")})},
        {"x--y", {"x", "y"}},
        {"-x", {"x"}},
        {"x-", {"x"}},
        {"#", {}},
        {"# tag", with_prefixes("tag")},
        {"foo#bar", concat({with_prefixes("foo"), {"barzztagz"}})},
        {"##foo", {"foozztagz"}},
        {"#Tag-Name#b", {"tag-namezztagz", "bzztagz"}}, // the hyphen rule holds in tags
        // One word each, and the words a query reads beside the control character.
        {"a\vb c\fd",
         concat({with_prefixes("a\vb"), {"a", "b"}, with_prefixes("c\fd"), {"c", "d"}})},
        {"Café CAFE", concat({with_prefixes("cafe"), {"cafe"}})}, // prefixes only once
        {"", {}},
        {" .,;!?() \t\n", {}},
        {std::string("ab\0cd", 5), with_prefixes("ab")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entries_of(c.text), c.entries) << c.text;
}

TEST(Tokenizer, SwitchesOff)
{
    bloom_config plain = search_cfg;
    plain.tags = false;
    EXPECT_EQ(entries_of("#tag", plain), with_prefixes("tag"));
    EXPECT_EQ(entries_of("日本ZZTAGZ", plain), concat({{"日", "本"}, with_prefixes("zztagz")}));
    plain.partial = false;
    EXPECT_EQ(entries_of("Well-Known words", plain),
              (std::vector<std::string>{"well-known", "words"}));
}

TEST(Tokenizer, StopWordsAndStemming)
{
    bloom_config cfg = search_cfg;
    cfg.partial = false;
    cfg.stop = true;
    EXPECT_EQ(entries_of("the there's thee Then", cfg), (std::vector<std::string>{"thee"}));
    cfg.stem = true;
    EXPECT_EQ(entries_of("Hopping ponies", cfg), (std::vector<std::string>{"hop", "poni"}));
    // Folding comes before the stop-word check; a tag is stemmed with its "#".
    EXPECT_EQ(entries_of("Thé #Running", cfg), (std::vector<std::string>{"runzztagz"}));
}

TEST(Tokenizer, WordsEndAtTheirSeparatorEvenPastLen)
{
    recording_sink sink;
    const char *text = "alpha beta";
    nidx::add_text_entries(sink, text, 2, nullptr,
                           search_cfg); // the word starting before len is read whole
    EXPECT_EQ(sink.entries, with_prefixes("alpha"));
}

TEST(Tokenizer, HangulSyllablesIndexAsSeparateJamo)
{
    // 한 decomposes to three conjoining jamo, each a CJK entry of its own.
    EXPECT_EQ(entries_of("한"), (std::vector<std::string>{"\u1112", "\u1161", "\u11AB"}));
}

TEST(NormalizeToken, FoldsCaseAndMarks)
{
    struct {
        std::string in, out;
    } const cases[] = {
        {"Café", "cafe"},
        {"CAFE", "cafe"},
        {"Ünïcödé", "unicode"},
        {"が", "か"},
        {"\xff\xfe"
         "AB",
         "\xff\xfe"
         "ab"},
    };
    for (const auto &c : cases) {
        char *n = nidx_normalize_token(c.in.c_str(), c.in.size(), nullptr, search_cfg);
        EXPECT_EQ(std::string(n), c.out) << c.in;
        free(n);
    }
}

TEST(NoteText, Helpers)
{
    EXPECT_EQ(nidx_cjk_char_length("日本"), 3);
    EXPECT_EQ(nidx_cjk_char_length("a日"), 0);
    EXPECT_EQ(nidx_cjk_char_length("é"), 0);
    EXPECT_EQ(nidx_cjk_char_length("\xf0\xa0\x80\x80"), 4); // U+20000
    EXPECT_EQ(nidx_cjk_char_length("\u1100"), 3);           // conjoining jamo
    char *tag = nidx_tag_string("project", 4);
    EXPECT_STREQ(tag, "projzztagz");
    free(tag);
}

// One token added straight to a filter sets exactly the bits of its entries.
TEST(NoteText, AddTokenSetsTheBitsOfItsEntries)
{
    using v = std::vector<std::string>;
    const struct {
        const char *token;
        size_t len;
        v entries;
    } cases[] = {
        {"Well-Known", static_cast<size_t>(-1), with_prefixes("well-known")},
        {"#Project", 8, {"projectzztagz"}},
        {"日本abc", static_cast<size_t>(-1), {"日", "本", "a", "ab", "abc"}},
        {"Cats and", 4, with_prefixes("cats")},
        {"", static_cast<size_t>(-1), {}},
        {"x", 0, {}},
        {nullptr, 1, {}},
    };
    for (const auto &c : cases) {
        bloom_filter *added = bloom_new(search_cfg.m, search_cfg.k, true, 42, 1000);
        bloom_filter *expected = bloom_new(search_cfg.m, search_cfg.k, true, 42, 1000);
        nidx_add_token(added, c.token, c.len, nullptr, search_cfg);
        for (const std::string &e : c.entries)
            bloom_add(expected, e.data(), e.size());
        EXPECT_EQ(added->bits_set, expected->bits_set) << (c.token ? c.token : "null");
        EXPECT_EQ(memcmp(added->bits, expected->bits, bloom_byte_count(added)), 0)
            << (c.token ? c.token : "null");
        bloom_free(added);
        bloom_free(expected);
    }
    nidx_add_token(nullptr, "x", 1, nullptr, search_cfg);

    // With a stemmer the stem is added.
    bloom_config stemming = search_cfg;
    stemming.partial = false;
    nidx_stemmer *stemmer = nidx_stemmer_new();
    bloom_filter *added = bloom_new(stemming.m, stemming.k, true, 42, 1000);
    nidx_add_token(added, "Ponies", 6, stemmer, stemming);
    bloom_filter *expected = bloom_new(stemming.m, stemming.k, true, 42, 1000);
    bloom_add(expected, "poni", 4);
    EXPECT_EQ(memcmp(added->bits, expected->bits, bloom_byte_count(added)), 0);
    bloom_free(added);
    bloom_free(expected);
    nidx_stemmer_free(stemmer);
}

TEST(BloomFromText, GrowsUntilTheEstimateFits)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "w" + std::to_string(i * 7919) + " ";
    bloom_filter *f = bloom_from_text(text.c_str(), static_cast<size_t>(-1), search_cfg);
    ASSERT_TRUE(f);
    EXPECT_GT(f->m, 9728u);
    EXPECT_EQ(f->m % 9728, 0u);
    EXPECT_EQ((f->m / 9728) & (f->m / 9728 - 1), 0u); // a power of two
    EXPECT_LE(bloom_false_positive_rate(f), search_cfg.error);
    EXPECT_TRUE(bloom_check(f, "w7919", 5));
    bloom_free(f);

    bloom_config never_grow = search_cfg;
    never_grow.error = 0;
    f = bloom_from_text(text.c_str(), text.size(), never_grow);
    EXPECT_EQ(f->m, 9728u);
    bloom_free(f);

    for (const char *blank : {"", " ,. "}) {
        f = bloom_from_text(blank, static_cast<size_t>(-1), search_cfg);
        ASSERT_TRUE(f) << blank;
        EXPECT_EQ(f->m, 9728u);
        EXPECT_EQ(f->bits_set, 0u);
        EXPECT_EQ(f->seed1, 42);
        EXPECT_EQ(f->seed2, 1000);
        bloom_free(f);
    }
}

TEST(BloomFromText, LongWordSetsTheBitsOfEachPrefix)
{
    std::string word;
    for (int i = 0; i < 3001; i++)
        word += "0123456789abcdefghijklmnopqrstuvwxyz"[(i * 7 + i / 5) % 36];
    bloom_config cfg = search_cfg;
    cfg.m = 9728 * 64;
    cfg.error = 0;
    bloom_filter *built = bloom_from_text(word.c_str(), word.size(), cfg);
    bloom_filter *expected = bloom_new(cfg.m, cfg.k, true, 42, 1000);
    for (size_t n = 1; n <= word.size(); n++)
        bloom_add(expected, word.data(), n);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->bits_set, expected->bits_set);
    EXPECT_EQ(memcmp(built->bits, expected->bits, bloom_byte_count(built)), 0);
    bloom_free(built);
    bloom_free(expected);
}

TEST(BloomFromText, PrefixesOfAWordReportedByChanceAreAdded)
{
    // A hundred words fill the filter to about 54 %, where "zebra14431"
    // is reported present though it is not there.
    std::string text;
    for (int i = 0; i < 100; i++)
        text += "w" + std::to_string(i * 7919) + " ";
    bloom_filter *f = bloom_from_text(text.c_str(), text.size(), search_cfg);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->m, 9728u);
    ASSERT_TRUE(bloom_check(f, "zebra14431", 10));
    bloom_free(f);

    text += "Zebra14431";
    f = bloom_from_text(text.c_str(), text.size(), search_cfg);
    ASSERT_TRUE(f);
    for (const char *prefix : {"z", "zebra", "zebra1443"})
        EXPECT_EQ(nidx_query_match(f, prefix, static_cast<size_t>(-1), search_cfg), 1) << prefix;
    bloom_free(f);
}

TEST(BloomFromText, ZeroHashesDoNotGrowForever)
{
    bloom_config cfg = search_cfg;
    cfg.k = 0;
    bloom_filter *f = bloom_from_text("some words", static_cast<size_t>(-1), cfg);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m, 9728u);
    bloom_free(f);
    cfg.m = 0;
    EXPECT_EQ(bloom_from_text("words", static_cast<size_t>(-1), cfg), nullptr);
}

class NoteFiles : public testing::Test
{
  protected:
    test_support::temp_folder dir;

    std::string write(const std::string &name, const std::string &bytes)
    {
        return dir.write(name, bytes);
    }

    std::string read(const std::string &path)
    {
        DString *s = nidx_read_text_file(path.c_str());
        EXPECT_TRUE(s) << path;
        if (!s) return "<unreadable>";
        std::string out(s->text, s->length);
        d_string_free(s, true);
        return out;
    }
};

std::string blob_of(const bloom_filter *f)
{
    DString *blob = bloom_serialize(f);
    std::string out(blob->text, blob->length);
    d_string_free(blob, true);
    return out;
}

std::string utf16(const std::u16string &text, bool big_endian)
{
    std::string out;
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xff);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST_F(NoteFiles, DecodingMatrix)
{
    struct {
        const char *name;
        std::string bytes, text;
    } const cases[] = {
        {"utf8", "Caf\xc3\xa9", "Café"},
        {"utf8-bom", "\xef\xbb\xbfNote", "Note"},
        {"utf16le-bom", "\xff\xfe" + utf16(u"Ünïcödé 中", false), "Ünïcödé 中"},
        {"utf16be-bom", "\xfe\xff" + utf16(u"Ünïcödé 中", true), "Ünïcödé 中"},
        {"utf16be", utf16(u"Note 中", true), "Note 中"},
        {"utf16le", utf16(u"Ünïcödé", false), "Ünïcödé"},
        {"utf16le-cjk", utf16(u"中文\n", false), "中文\n"},
        // An odd final byte (a line end added by a tool) pairs with a zero.
        {"utf16le-odd", utf16(u"éabc word", false) + "\n", "éabc word\n"},
        // Neither UTF-8 nor UTF-16: Latin-1 or Windows-1252, whose bytes
        // from 0x80 to 0x9F are mostly punctuation.
        {"latin1", "Meeting notes\nCaf\xe9 with Ann\n", "Meeting notes\nCafé with Ann\n"},
        {"windows-1252", "We\x92ll \x93meet\x94 \x80\x81\xff", "We’ll “meet” €\u0081ÿ"},
        // A stray byte in UTF-8 leaves the rest as it is.
        {"utf8-stray-byte", std::string(401, 'x') + "Ünïcödé\ncaf\xe9\n",
         std::string(401, 'x') + "Ünïcödé\ncafé\n"},
        // Starts with ASCII, so it passes as UTF-8 and ends at its first NUL.
        {"utf16le-ascii", utf16(u"AB", false), std::string("A\0B\0", 4)},
        {"empty", "", ""},
        // A UTF-16 mark alone leaves an empty text.
        {"utf16be-bom-only", "\xfe\xff", ""},
        {"utf16le-bom-only", "\xff\xfe", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(write(c.name, c.bytes)), c.text) << c.name;
    EXPECT_EQ(nidx_read_text_file((dir / "missing").c_str()), nullptr);
}

TEST_F(NoteFiles, FileTextAndExtraText)
{
    const std::string path = write("note.md", "\xff\xfe" + utf16(u"Ünïcödé", false));
    bloom_filter *f = bloom_from_file(path.c_str(), " MyTagZZTAGZ", search_cfg);
    ASSERT_TRUE(f);
    EXPECT_TRUE(bloom_check(f, "unicode", 7));
    EXPECT_TRUE(bloom_check(f, "mytagzztagz", 11));
    bloom_free(f);
    f = bloom_from_file(path.c_str(), nullptr, search_cfg); // no extra text
    ASSERT_TRUE(f);
    EXPECT_TRUE(bloom_check(f, "unicode", 7));
    bloom_free(f);
    EXPECT_EQ(bloom_from_file((dir / "missing").c_str(), nullptr, search_cfg), nullptr);
}

TEST_F(NoteFiles, ExtraTextCountsPastANul)
{
    // The file's text ends at its NUL; the file tags appended after it do not.
    const std::string path = write("nul.md", std::string("alpha\0beta\n", 11));
    const nidx::filter_ptr f(bloom_from_file(path.c_str(), " projectZZTAGZ", search_cfg));
    const nidx::filter_ptr same(
        bloom_from_text("alpha\n projectZZTAGZ", static_cast<size_t>(-1), search_cfg));
    ASSERT_TRUE(f && same);
    EXPECT_EQ(blob_of(f.get()), blob_of(same.get()));
    EXPECT_EQ(nidx_query_match(f.get(), "#project", static_cast<size_t>(-1), search_cfg), 1);
}

TEST_F(NoteFiles, OnlyRegularFilesAreRead)
{
    const std::string fifo = dir / "fifo.md", zero = dir / "zero.md", null = dir / "null.md";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", null.c_str()), 0);
    // Each would index a device as a note, wait for a writer or never end.
    for (const std::string &path : {null, fifo, zero, std::string("/proc/self/pagemap")}) {
        EXPECT_EQ(nidx_read_text_file(path.c_str()), nullptr) << path;
        EXPECT_EQ(bloom_from_file(path.c_str(), " tagZZTAGZ", search_cfg), nullptr) << path;
    }
}

TEST(Utf16, Conversion)
{
    struct {
        std::string bytes;
        bool big_endian;
        std::string utf8;
    } const cases[] = {
        {std::string("\x4e\x2d", 2), true, "\xe4\xb8\xad"},             // U+4E2D
        {std::string("\xd8\x3d\xde\x00", 4), true, "\xf0\x9f\x98\x80"}, // surrogate pair
        {std::string("\xd8\x00\xdc\x00", 4), true, "\xf0\x90\x80\x80"}, // lowest pair
        {std::string("\xdb\xff\xdf\xff", 4), true, "\xf4\x8f\xbf\xbf"}, // highest pair
        {std::string("\xdc\x41", 2), true, "A"},                        // lone low surrogate
        {std::string("\x00\x41\xd8\x3d", 4), true, "A"},                // high surrogate at the end
        {std::string("\xd8\x3d\xd8\x3d\xde\x00", 6), true,
         "\xf0\x9f\x98\x80"},                                    // second high replaces first
        {std::string("\xd8\x3d\x00\x41", 4), true, "A"},         // high surrogate dropped
        {std::string("\x41\x00\x42", 3), false, "AB"},           // odd byte, low half
        {std::string("\x00\x41\x42", 3), true, "A\xe4\x88\x80"}, // odd byte, high half: U+4200
        {std::string("\x00\x00\x41\x00", 4), false, "A"},        // code point 0 writes nothing
    };
    for (const auto &c : cases) {
        DString *in = d_string_new(nullptr);
        d_string_append_bytes(in, c.bytes.data(), c.bytes.size());
        DString *out = nidx_utf16_to_utf8(in, c.big_endian);
        EXPECT_EQ(std::string(out->text, out->length), c.utf8);
        d_string_free(in, true);
        d_string_free(out, true);
    }
}

TEST(Utf8Validity, FirstBadSequence)
{
    struct {
        std::string text;
        long bad_at; // -1: well-formed
    } const cases[] = {
        {"plain", -1},
        {"caf\xc3\xa9", -1},
        {"\xe4\xb8\xad", -1},
        {"\xf0\x9f\x98\x80", -1},
        // Well-formed sequences at the edges of each lead byte's ranges.
        {"\xc2\x80", -1},
        {"\xdf\xbf", -1},
        {"\xe0\xa0\x80", -1},
        {"\xed\x9f\xbf", -1},
        {"\xef\xbf\xbd", -1},
        {"\xf4\x8f\xbf\xbf", -1},
        {"ab\xc0\x80", 2},
        {"\xc1\xbf", 0},
        {"a\x80", 1},
        {"\xe0\x9f\x80", 0},
        {"\xed\xa0\x80", 0},
        {"x\xef\xbf\xbe", 1},
        {"\xef\xbf\xbf", 0},
        {"\xf0\x8f\x80\x80", 0},
        {"\xf4\x90\x80\x80", 0},
        {"\xf5\x80\x80\x80", 0},
        {"\xc3", 0},
        {"ok\xe4\xb8", 2},
    };
    for (const auto &c : cases) {
        const char *bad = nidx_utf8_invalid_at(c.text.c_str());
        EXPECT_EQ(bad ? bad - c.text.c_str() : -1, c.bad_at) << c.text;
    }
}

} // namespace
