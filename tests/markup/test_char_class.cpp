#include <gtest/gtest.h>

#include "markup/core/char_class.h"

namespace {

// Each byte's expected classes, from the definition of every class.
unsigned expected_classes(unsigned c) {
	unsigned bits = 0;
	bool upper = c >= 'A' && c <= 'Z';
	bool lower = c >= 'a' && c <= 'z';
	bool digit = c >= '0' && c <= '9';
	if (c == ' ' || c == '\t')
		bits |= CHAR_CLASS_WHITESPACE;
	if (c >= 0x21 && c <= 0x7E && !upper && !lower && !digit)
		bits |= CHAR_CLASS_PUNCTUATION;
	if (upper || lower)
		bits |= CHAR_CLASS_ALPHA;
	if (digit)
		bits |= CHAR_CLASS_DIGIT;
	if (c == 0 || c == '\n' || c == '\r')
		bits |= CHAR_CLASS_LINE_ENDING;
	if (c == '\'' || c == '-')
		bits |= CHAR_CLASS_INTRAWORD;
	if (upper)
		bits |= CHAR_CLASS_UPPER;
	if (lower)
		bits |= CHAR_CLASS_LOWER;
	return bits;
}

TEST(CharClass, EveryByteOfTheTable) {
	for (unsigned c = 0; c < 256; c++)
		EXPECT_EQ(char_class_table[c], expected_classes(c)) << "byte " << c;
}

}  // namespace
