/*
 * Checks text_input_file, which turns each carriage return and line feed pair into a single feed,
 * and skip_past, which drops characters up to a given one. The folding cases go through real files
 * in a scratch workspace and are sized around the chunk boundary, where a pair can be split
 * between two fills of the buffer. The skip_past tests use string streams and look at the text it
 * throws.
 */
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "core/failure.h"
#include "core/stop.h"
#include "core/texts.h"
#include "test_support.h"

namespace {
// Takes characters straight from the buffer, so blanks are kept and the stream's eofbit is not
// set.
std::string read_all(text_input_file& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One chunk of the folding buffer.
constexpr std::size_t chunk = 8192;

struct fold_case {
    const char* name;
    std::string content;
    std::string expected;
};

// `a` is one character short of a chunk, so in a + "\r\n" the carriage return is the last
// character of the first chunk and the feed opens the second. The return can be dropped or kept
// only once the next character is known.
TEST(TextInputFile, Folding) {
    const std::string a(chunk - 1, 'a');
    const std::string b(chunk, 'b');
    const fold_case cases[] = {
        {"line ends", "0 1\r\n1 0\r\n", "0 1\n1 0\n"},
        {"a lone carriage return is kept", "a\rb\r", "a\rb\r"},
        {"two carriage returns before a feed", "x\r\r\ny", "x\r\ny"},
        {"feed then carriage return", "x\n\ry", "x\n\ry"},
        {"plain feeds", "x\n\ny\n", "x\n\ny\n"},
        {"empty file", "", ""},
        {"line end across the chunk boundary", a + "\r\n" + "tail", a + "\ntail"},
        {"carriage return ends the chunk, no feed follows", a + "\rx", a + "\rx"},
        {"carriage return ends the file at the boundary", a + "\r", a + "\r"},
        {"feed opens the second chunk", b + "\r\n", b + "\n"},
        {"a chunk of a single folded carriage return", a + "\r\n\r\n" + b + "\r\n",
         a + "\n\n" + b + "\n"},
        {"many chunks",
         [] {
             // Seven bytes a line make 35,000 bytes, which is more than four chunks.
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "0 1 0\r\n";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "0 1 0\n";
             return s;
         }()},
    };
    // Character by character, and in requests of a chunk or more, which are read straight into
    // the caller's memory: from the start, after a character, and in requests that end inside a
    // chunk.
    struct way {
        const char* name;
        std::size_t first;    // characters taken one at a time first
        std::size_t request;  // then requests of this many, 0 for none
    };
    // A request of a chunk and a half is 12,288 characters and so ends in the middle of a chunk.
    const way ways[] = {
        {"one at a time", 0, 0},
        {"requests of a megabyte", 0, std::size_t(1) << 20},
        {"a character, then requests", 1, 3 * chunk + 5},
        {"requests of a chunk and a half", 0, chunk + chunk / 2},
    };
    scoped_workspace workspace;
    for (const auto& c : cases) {
        write_file("file.txt", c.content);
        for (const way& w : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + w.name);
            text_input_file in("file.txt");
            ASSERT_TRUE(in.is_open());
            std::string got;
            for (std::size_t k = 0; k < w.first; ++k) {
                // The empty file gives the end marker here, which must not be added as a
                // character.
                const int ch = in.rdbuf()->sbumpc();
                if (ch != std::char_traits<char>::eof()) got += char(ch);
            }
            if (w.request) {
                std::string part(w.request, '?');
                const std::streamsize size = std::streamsize(part.size());
                for (std::streamsize n; (n = in.rdbuf()->sgetn(&part[0], size)) > 0;)
                    got.append(part, 0, std::size_t(n));
            }
            // Does all the work when there are no requests; after requests it must find nothing
            // more, or the result grows too long.
            got += read_all(in);
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(TextInputFile, CharacterByCharacterAcrossTheBoundary) {
    scoped_workspace workspace;
    write_file("file.txt", std::string(chunk - 1, 'a') + "\r\nz");
    text_input_file in("file.txt");
    std::string got;
    // Unlike read_all, get() works through the stream itself, so meeting the end sets eofbit,
    // which is checked below.
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) got += char(c);
    EXPECT_EQ(got, std::string(chunk - 1, 'a') + "\nz");
    EXPECT_TRUE(in.eof());
}

// Folders are among the paths because Linux lets a folder be opened for reading and fails only at
// the read; they must count as not open.
TEST(TextInputFile, MissingFileReadsAsEmptyAndFailed) {
    scoped_workspace workspace;
    for (const char* path : {"missing.txt", "workspace", "workspace/"}) {
        SCOPED_TRACE(path);
        text_input_file in(path);
        EXPECT_FALSE(in.is_open());
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(in.get(), std::char_traits<char>::eof());
        int value = 7;
        in >> value;
        // Extraction from a stream that has already failed leaves the variable untouched.
        EXPECT_EQ(value, 7);
    }
}

TEST(TextInputFile, ReopenAfterClose) {
    scoped_workspace workspace;
    write_file("one.txt", "1\r\n");
    write_file("two.txt", "2\r\n");
    text_input_file in;
    EXPECT_FALSE(in.is_open());
    in.open("one.txt");
    EXPECT_EQ(read_all(in), "1\n");
    in.close();
    in.open("two.txt");
    // Nothing of the first file's state may carry over to the second.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(read_all(in), "2\n");
}

TEST(TextInputFile, FormattedReads) {
    scoped_workspace workspace;
    write_file("file.txt", "3 -4.5\r\nword\r\n");
    text_input_file in("file.txt");
    int n = 0;
    double x = 0;
    std::string w, line;
    in >> n >> x >> w;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(x, -4.5);
    EXPECT_EQ(w, "word");
    // Reading the word stops before its line end, so this takes the empty remainder; an unfolded
    // carriage return would show up here.
    std::getline(in, line);
    EXPECT_EQ(line, "");
    EXPECT_FALSE(std::getline(in, line));
}
TEST(SkipPast, ConsumesUpToAndIncludingTheCharacter) {
    std::istringstream in("abc\nd");
    skip_past('\n', in, "file.txt");
    EXPECT_EQ(in.get(), 'd');
}

TEST(SkipPast, EndOfInputNamesTheFile) {
    std::istringstream in("abc");
    const char* raised = nullptr;
    // Caught by hand because thrown_text returns a copy, and the address of the text is compared
    // below.
    try {
        skip_past('\n', in, "workspace/extensions/maxext.txt");
    } catch (const char* text) {
        raised = text;
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(raised, "Unexpected end of file 'workspace/extensions/maxext.txt'");
    // Raised from the process-wide holder, so it outlives the function that built it.
    EXPECT_EQ(raised, failure_text.c_str());
}

// The feed is there, but a failed stream hands out no characters, so the skip must end with the
// failure and not keep looking.
TEST(SkipPast, FailedStreamEndsAtOnce) {
    std::istringstream in("abc\n");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(thrown_text([&] { skip_past('\n', in, "x"); }), "Unexpected end of file 'x'");
}

// The feed is within reach, so without a look at the flag the skip would succeed and nothing would
// be thrown.
TEST(SkipPast, StopIsSeen) {
    std::istringstream in("abc\n");
    stop_flag = true;
    EXPECT_EQ(thrown_text([&] { skip_past('\n', in, "x"); }), texts::computing_stopped);
    stop_flag = false;
}

}  // namespace
