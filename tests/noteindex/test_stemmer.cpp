#include "noteindex/stemmer.h"
#include "noteindex/stopwords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

std::string stem(nidx_stemmer *s, std::string word)
{
    const int last = nidx_stem(s, word.data(), static_cast<int>(word.size()) - 1);
    return word.substr(0, static_cast<size_t>(last + 1));
}

TEST(Stemmer, ReferenceExamples)
{
    struct {
        const char *word;
        const char *stem;
    } const cases[] = {
        {"caresses", "caress"},
        {"ponies", "poni"},
        {"agreed", "agre"},
        {"hopping", "hop"},
        {"filing", "file"},
        {"happy", "happi"},
        {"relational", "relat"},
        {"conformabli", "conform"},
        {"sensibiliti", "sensibl"},
        {"archaeologi", "archaeolog"},
        {"generalizations", "gener"},
        {"adoption", "adopt"},
        {"opinion", "opinion"},
        {"as", "as"},
        {"is", "is"},
        {"cats", "cat"},
        {"feed", "feed"},
        {"plastered", "plaster"},
        {"motoring", "motor"},
        {"conflated", "conflat"},
        {"sized", "size"},
        {"controll", "control"},
        {"roll", "roll"},
        {"rational", "ration"},
        {"hopefulness", "hope"},
        {"electrical", "electr"},
        {"revival", "reviv"},
        {"sing", "sing"},
        {"sky", "sky"},
        {"troubled", "troubl"},
        {"valenci", "valenc"},
        {"hesitanci", "hesit"},
        {"allowance", "allow"},
        {"inference", "infer"},
        {"effective", "effect"},
        // Two equal last bytes of one character are no doubled consonant.
        {"a\xe0\xa4\xa4ing", "a\xe0\xa4\xa4"},
        {"a人ing", "a人"},
        {"a😘ed", "a😘"},
    };
    nidx_stemmer *s = nidx_stemmer_new();
    for (const auto &c : cases)
        EXPECT_EQ(stem(s, c.word), c.stem) << c.word;
    nidx_stemmer_free(s);
}

TEST(Stemmer, Consonants)
{
    nidx_stemmer *s = nidx_stemmer_new();
    // y is a consonant first, and after a vowel; a vowel after a consonant.
    char word[] = "yoyosyzygy";
    s->b = word;
    const bool expected[] = {true, false, true, false, true, false, true, false, true, false};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(nidx_stem_is_consonant(s, i), expected[i]) << i;
    nidx_stemmer_free(s);
}

TEST(Stemmer, LongRunsOfY)
{
    // Each y is a consonant exactly when the letter before it is a vowel, so
    // a run of them alternates from its first, a consonant; the check must
    // not recurse once per letter of the run.
    nidx_stemmer *s = nidx_stemmer_new();
    std::string run(1000001, 'y');
    s->b = run.data();
    EXPECT_TRUE(nidx_stem_is_consonant(s, 1000000));
    EXPECT_FALSE(nidx_stem_is_consonant(s, 999999));
    // The run has a measure above 0, so "-ness" goes and the run stays.
    const std::string ys(5000, 'y');
    EXPECT_EQ(stem(s, ys + "ness"), ys);
    nidx_stemmer_free(s);
}

TEST(Stemmer, Stream)
{
    FILE *in = tmpfile();
    fputs("Ponies, HOPPING!", in);
    rewind(in);
    nidx_stemmer *s = nidx_stemmer_new();
    testing::internal::CaptureStdout();
    nidx_stem_stream(s, in);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "poni, hop!");
    nidx_stemmer_free(s);
    fclose(in);
}

TEST(StopWords, LongestPrefix)
{
    struct {
        const char *token;
        size_t length;
    } const cases[] = {
        {"the", 3}, {"then", 4},      {"thee", 3}, {"andy", 3}, {"ab", 1},
        {"isn", 2}, {"ourselves", 9}, {"x", 0},    {"", 0},     {"The", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nidx_stopword_length(c.token), c.length) << c.token;
}

} // namespace
