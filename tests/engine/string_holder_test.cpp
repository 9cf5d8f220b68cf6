/*
 * Checks that string_holder keeps one text readable in two ways, by length through text() and as
 * zero-terminated characters through c_str(). The cases cover construction, reassignment,
 * assignment from its own storage, independence of copies and the comparison operators.
 */
#include "core/string_holder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The zero-terminated copy, read up to and including its final zero as the text's length says.
std::string chars_with_zero(const string_holder& h) {
    // The explicit length carries zeros into the result, so a misplaced final zero shows up as a
    // difference.
    return std::string(h.c_str(), h.text().size() + 1);
}

TEST(StringHolder, EmptyTextIsOneZeroByte) {
    const string_holder made_from_string{std::string()};
    const string_holder made_from_chars("");
    for (const string_holder* h : {&made_from_string, &made_from_chars}) {
        ASSERT_NE(h->c_str(), nullptr);
        EXPECT_EQ(h->c_str()[0], '\0');
        EXPECT_EQ(h->text(), "");
    }
}

TEST(StringHolder, WorkspacePath) {
    const string_holder h(std::string("workspace/") + "input.txt");
    EXPECT_EQ(std::strlen(h.c_str()), 19u);
    // 19 characters and the final zero make 20; without the count the expected string would stop
    // before the zero.
    EXPECT_EQ(chars_with_zero(h), std::string("workspace/input.txt\0", 20));
    EXPECT_EQ(h.text(), "workspace/input.txt");
}

// The final zero must follow the new text directly; characters left from the longer one must not
// show through.
TEST(StringHolder, ShorterAfterLonger) {
    string_holder h(std::string("a longer text"));
    h.assign(std::string("abc"));
    EXPECT_EQ(chars_with_zero(h), std::string("abc\0", 4));
    EXPECT_EQ(h.text(), "abc");
    h.assign("a much longer text than before");
    h.assign("xy");
    EXPECT_EQ(chars_with_zero(h), std::string("xy\0", 3));
    EXPECT_EQ(h.text(), "xy");
}

TEST(StringHolder, EmbeddedZeroIsCopiedWhole) {
    // The count of 5 is needed to get past the zero at index 2.
    const std::string with_zero("ab\0cd", 5);
    const string_holder h(with_zero);
    EXPECT_STREQ(h.c_str(), "ab");
    EXPECT_EQ(h.text().size(), 5u);
    EXPECT_EQ(chars_with_zero(h), std::string("ab\0cd\0", 6));
    // From a zero-terminated text only the part before the first zero counts.
    const string_holder from_chars(with_zero.c_str());
    EXPECT_EQ(from_chars.text(), "ab");
}

// The source here points into the holder's own storage, so assign must not release or overwrite it
// before the characters are taken over.
TEST(StringHolder, AssigningItsOwnTextKeepsIt) {
    string_holder h(std::string("workspace/cliques/g.txt"));
    h.assign(h.text());
    EXPECT_EQ(chars_with_zero(h), std::string("workspace/cliques/g.txt\0", 24));
    h.assign(h.c_str());
    EXPECT_EQ(chars_with_zero(h), std::string("workspace/cliques/g.txt\0", 24));
    string_holder& same = h;
    h = same;
    EXPECT_EQ(h.text(), "workspace/cliques/g.txt");
}

TEST(StringHolder, CopiesOwnTheirCharacters) {
    string_holder original(std::string("first"));
    const string_holder copy(original);
    string_holder assigned(std::string("other"));
    assigned = original;
    // Changing the original after both copies were made would reveal shared storage.
    original.assign("changed");
    EXPECT_NE(copy.c_str(), original.c_str());
    EXPECT_STREQ(copy.c_str(), "first");
    EXPECT_STREQ(assigned.c_str(), "first");
    EXPECT_STREQ(original.c_str(), "changed");
}

struct comparison_case {
    const char* a;
    const char* b;
    int order;  // -1 a < b, 0 equal, 1 a > b
};

// Characters compare as unsigned: "\xff" is 255 and sorts after "a", which is 97, whereas as a
// signed char it would be -1 and sort before. A proper prefix sorts first.
TEST(StringHolder, Comparison) {
    const comparison_case cases[] = {
        {"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "abc", 0}, {"", "a", -1},
        {"b", "abc", 1},    {"\xff", "a", 1},  {"", "", 0},
    };
    for (const auto& c : cases) {
        // Names the failing pair, since all cases share the same expectations.
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        const string_holder a{std::string(c.a)};
        const string_holder b{std::string(c.b)};
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
}
}  // namespace
