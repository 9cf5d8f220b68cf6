/*
 * Feeds the prompt readers from string streams and checks what they return, what they write and
 * how they fail. One reader takes the first number inside given bounds; the other two turn a typed
 * line into a path below workspace/ and ask again while the answer cannot be used. The tests run
 * the calls that may fail through thrown_text, whose "<no failure>" result lets success and
 * failure share one comparison. The tables vary the input, and the single tests after them look at
 * the rest of the stream and at the files on disk.
 */
#include "core/prompts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>

#include "test_support.h"

namespace {
const std::string ended = "Warning: The input has ended before an answer was given!";
const std::string number_expected = "Warning: A number is expected!";
const std::string too_long = "Warning: The answer is too long!";

// In rows with a failure the value is written as 0 and is not compared.
struct range_case {
    const char* input;
    int low;
    int high;
    int value;            // when no failure
    std::string failure;  // "" for none
};

// Numbers out of range are skipped, including those too big for an int: "0 7 3" in 1..5 drops 0
// and 7 and gives 3. Text that is no number fails at once. Reading stops at a decimal point, so
// "3.5" gives 3, while "0.5 2" drops 0 and then fails on ".5" without reaching the 2.
TEST(ReadIntInRange, Cases) {
    const range_case cases[] = {
        {"0 7 3", 1, 5, 3, ""},
        {"1", 1, 5, 1, ""},
        {"5\n", 1, 5, 5, ""},
        {"\n\n  -3\n", -5, -1, -3, ""},
        {"+4", 1, 5, 4, ""},
        {"3.5", 1, 5, 3, ""},
        {"2147483647", 0, INT_MAX, INT_MAX, ""},
        {"-2147483648", INT_MIN, 0, INT_MIN, ""},
        {"99999999999 4", 1, 5, 4, ""},
        {"-99999999999 2", INT_MIN, 5, 2, ""},
        {"99999999999", 1, INT_MAX, 0, ended},
        {"", 1, 5, 0, ended},
        {"  \n\t ", 1, 5, 0, ended},
        {"0 9 6", 1, 5, 0, ended},
        {"x", 1, 5, 0, number_expected},
        {"0 abc 3", 1, 5, 0, number_expected},
        {"0.5 2", 1, 5, 0, number_expected},
        {"- 3", 1, 5, 0, number_expected},
        {"7 3", 5, 1, 0, ended},  // an empty range is never met
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << "\" in " << c.low << ".." << c.high);
        std::istringstream in(c.input);
        int value = 0;
        const std::string failure =
            thrown_text([&] { value = read_int_in_range(in, c.low, c.high); });
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "<no failure>");
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(failure, c.failure);
        }
    }
}

// The 9 is dropped and the 2 returned, but the space after it stays in the stream. A caller that
// goes on with getline therefore gets the remainder of the same line.
TEST(ReadIntInRange, LeavesTheRestOfTheInput) {
    std::istringstream in("9 2 rest");
    EXPECT_EQ(read_int_in_range(in, 1, 3), 2);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, " rest");
}

// A stream that has already failed yields nothing although a valid 3 is waiting, and this counts
// as ended input, not as a wrong answer.
TEST(ReadIntInRange, FailedStream) {
    std::istringstream in("3");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(thrown_text([&] { read_int_in_range(in, 1, 5); }), ended);
}

using ask_function = string_holder (*)(const std::string&, std::istream&, std::ostream&);

struct ask_case {
    const char* name;
    ask_function ask;
    std::string default_name;
    std::string input;
    std::string path;     // returned, when no failure
    std::string failure;  // "" for none
    std::string prompts;  // everything written
};

// Makes answers around the length limit: 999 characters still count as a file name, 1000 do not.
std::string line_of(std::size_t length) {
    return std::string(length, 'a');
}

// The number of prompts shows how often the question was asked: "missing.txt" and then an empty
// line write it twice, once for the missing file and once before the default is taken. An empty
// default writes no prompt at all.
TEST(AskFile, Cases) {
    const std::string p = "[ default = input.txt ] ";
    const ask_case cases[] = {
        {"input, empty answer takes the default", ask_input_file, "input.txt", "\n",
         "workspace/input.txt", "", p},
        {"input, typed name", ask_input_file, "input.txt", "other.txt\n", "workspace/other.txt", "",
         p},
        {"input, last line without a line end", ask_input_file, "", "other.txt",
         "workspace/other.txt", "", ""},
        {"input, file in a subfolder", ask_input_file, "", "cliques/g.txt\n",
         "workspace/cliques/g.txt", "", ""},
        {"input, missing file asks again", ask_input_file, "input.txt", "missing.txt\n\n",
         "workspace/input.txt", "", p + p},
        {"input, missing default asks again", ask_input_file, "missing.txt", "\nother.txt\n",
         "workspace/other.txt", "", "[ default = missing.txt ] [ default = missing.txt ] "},
        {"input, empty default and empty answer is the folder", ask_input_file, "", "\nother.txt\n",
         "workspace/other.txt", "", ""},
        {"input, a folder is no file", ask_input_file, "", "cliques\nother.txt\n",
         "workspace/other.txt", "", ""},
        {"input, 999 characters are one answer", ask_input_file, "input.txt", line_of(999) + "\n\n",
         "workspace/input.txt", "", p + p},
        {"input, 1000 characters are too long", ask_input_file, "input.txt", line_of(1000) + "\n\n",
         "", too_long, p},
        {"input, a long line without a line end", ask_input_file, "input.txt", line_of(5000), "",
         too_long, p},
        {"input, no input", ask_input_file, "input.txt", "", "", ended, p},
        {"input, input ends after a missing file", ask_input_file, "input.txt", "missing.txt\n", "",
         ended, p + p},
        {"input, empty default and no input", ask_input_file, "", "", "", ended, ""},
        {"output, new file", ask_output_file, "out.txt", "\n", "workspace/out.txt", "",
         "[ default = out.txt ] "},
        {"output, folder missing asks again", ask_output_file, "", "none/out.txt\nout.txt\n",
         "workspace/out.txt", "", ""},
        {"output, the folder itself asks again", ask_output_file, "", "\nout.txt\n",
         "workspace/out.txt", "", ""},
        {"output, no input", ask_output_file, "out.txt", "", "", ended, "[ default = out.txt ] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each pass, so an output file made by one row is gone or replaced before
        // the next row runs.
        scoped_workspace workspace;
        write_file("workspace/input.txt", "0\n");
        write_file("workspace/other.txt", "0\n");
        write_file("workspace/cliques/g.txt", "0\n");
        std::istringstream in(c.input);
        std::ostringstream out;
        std::string path;
        const std::string failure = thrown_text([&] {
            const string_holder chosen = c.ask(c.default_name, in, out);
            // Both views of the result must have the same length, which would fail if the text
            // held a zero character.
            EXPECT_EQ(std::strlen(chosen.c_str()), chosen.text().size());
            // Copied into a string that outlives the lambda, since chosen is destroyed when it
            // ends. If the call throws, path stays empty, as the failing rows expect.
            path = chosen.c_str();
        });
        EXPECT_EQ(failure, c.failure.empty() ? "<no failure>" : c.failure);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(out.str(), c.prompts);
    }
}

// Both answers come from one stream, so the first call must consume its own line and no more. An
// existing file is cut to nothing as soon as it is chosen, and a new one appears only with the
// call that names it.
TEST(AskFile, OutputFileIsCreatedOrEmptied) {
    scoped_workspace workspace;
    write_file("workspace/old.txt", "old content\n");
    std::istringstream in("old.txt\nnew.txt\n");
    std::ostringstream out;
    EXPECT_EQ(ask_output_file("", in, out).text(), "workspace/old.txt");
    EXPECT_EQ(read_file("workspace/old.txt"), "");
    EXPECT_FALSE(file_exists("workspace/new.txt"));
    EXPECT_EQ(ask_output_file("", in, out).text(), "workspace/new.txt");
    EXPECT_TRUE(file_exists("workspace/new.txt"));
}

// The counterpart of the output case: choosing an input file must not truncate it.
TEST(AskFile, InputFileIsLeftAsItIs) {
    scoped_workspace workspace;
    write_file("workspace/input.txt", "0 1\n1 0\n");
    std::istringstream in("\n");
    std::ostringstream out;
    EXPECT_EQ(ask_input_file("input.txt", in, out).text(), "workspace/input.txt");
    EXPECT_EQ(read_file("workspace/input.txt"), "0 1\n1 0\n");
}
}  // namespace
