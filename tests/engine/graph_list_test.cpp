// The graph list read in blocks on every worker against the one-record-at-a-time reader: the
// same graphs or the same failure text for random lists in many layouts, bad records anywhere,
// lists cut short at every point, CRLF files and stops, with one worker and with many, and with
// blocks so small that records cross them and outgrow them; and the list handed on in parts with
// the caller's work done on them.

#include "isomorphism/graph_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <locale>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism_helpers.h"
#include "isomorphism_reference.h"
#include "test_support.h"

namespace {

using iso_test::matrix;

constexpr const char* no_failure = "<no failure>";
constexpr const char* identifier_expected = "Warning: The graph identifier expected!";
constexpr const char* illegal_entries = "Warning: Illegal entries!";

// From one character (every record longer than a block) to the default.
const std::vector<std::size_t> block_sizes = {1,  2,  3,   5,   8,    13,
                                              31, 64, 127, 400, 4096, default_list_block};

struct outcome {
    std::vector<isomorphism_graph> graphs;
    std::string failure;
};

outcome read_in_blocks(std::istream& in, std::size_t block) {
    outcome result;
    result.failure = thrown_text([&] { read_graph_list(in, result.graphs, block); });
    return result;
}

outcome read_plainly(std::istream& in) {
    outcome result;
    result.failure = thrown_text([&] { result.graphs = reference::read_graph_list(in); });
    return result;
}

// The graphs matter only when the list is read; a failed read is thrown away whole.
void expect_same(const outcome& fast, const outcome& plain) {
    ASSERT_EQ(fast.failure, plain.failure);
    if (plain.failure != no_failure) return;
    ASSERT_EQ(fast.graphs.size(), plain.graphs.size());
    for (std::size_t k = 0; k < plain.graphs.size(); ++k)
        ASSERT_TRUE(fast.graphs[k] == plain.graphs[k]) << "graph " << k << " of the list";
}

outcome read_text_plainly(const std::string& text) {
    std::istringstream in(text);
    return read_plainly(in);
}

void expect_same_for_every_block(const std::string& text,
                                 const std::vector<std::size_t>& blocks = block_sizes) {
    const outcome plain = read_text_plainly(text);
    for (const std::size_t block : blocks) {
        SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
        std::istringstream in(text);
        expect_same(read_in_blocks(in, block), plain);
    }
}

template <class T>
const T& pick(std::mt19937& rng, std::initializer_list<T> options) {
    return options.begin()[rng() % options.size()];
}

// A record of m in a layout the reader accepts, chosen at random: a sign and leading zeros on
// the number, text before row 1, row 1 with or without blanks, later rows in free layout with
// every kind of white space and any character but "1" for a 0 entry.
std::string random_layout(int id, const matrix& m, std::mt19937& rng) {
    using text = const char*;
    std::string record = id < 0 ? "-" : (rng() % 5 == 0 ? "+" : "");
    if (rng() % 6 == 0) record += "00";
    record += std::to_string(std::abs(id));
    record += pick<text>(rng, {"\n\n", "\n", " ", "\t", " order:\n", "\r\n\r\n", " x\n\n"});
    const std::size_t n = m.size();
    record += '0';
    for (std::size_t j = 1; j < n; ++j) {
        record += pick<text>(rng, {"", " ", " ", "\t", " \t"});
        record += m[0][j] ? '1' : '0';
    }
    record += pick<text>(rng, {"", " ", "\t "});
    record += '\n';
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            record += pick<text>(rng, {"", " ", " ", " ", "  ", "\n", "\t", "\r\n", "\v", "\f"});
            record += m[i][j] ? "1"
                              : pick<text>(rng, {"0", "0", "0", "0", "x", "2", ".", "-", "\x01",
                                                 "\xff", "+"});
        }
        if (rng() % 2) record += '\n';
    }
    return record;
}

matrix random_matrix(std::mt19937& rng) {
    const int n = rng() % 8 == 0 ? 1 + int(rng() % 40) : 1 + int(rng() % 9);
    return iso_test::random_graph(n, 100 + int(rng() % 800), rng, rng() % 3 == 0 ? 250 : 0);
}

std::string random_list(int count, std::mt19937& rng) {
    using text = const char*;
    std::string list = pick<text>(rng, {"", "\n", " \t\n"});
    for (int k = 0; k < count; ++k) {
        if (k) list += pick<text>(rng, {"", "\n", "\n\n", " \t\n", "\r\n", "\f"});
        list += random_layout(int(rng() % 3000) - 1000, random_matrix(rng), rng);
    }
    return list + pick<text>(rng, {"", "\n", " \n\t\n", "\r\n"});
}

// Hands its text out one character at a time and requests a stop as character stop_at goes.
class stopping_source : public std::streambuf {
  public:
    stopping_source(std::string text, std::size_t stop_at)
        : text_(std::move(text)), stop_at_(stop_at) {}

  protected:
    int_type underflow() override {
        if (next_ == text_.size()) return traits_type::eof();
        if (next_ == stop_at_) stop_flag = true;
        char* c = &text_[next_++];
        setg(c, c, c + 1);
        return traits_type::to_int_type(*c);
    }

  private:
    std::string text_;
    std::size_t stop_at_;
    std::size_t next_ = 0;
};

class GraphList : public on_workers {};

INSTANTIATE_TEST_SUITE_P(Workers, GraphList, ::testing::Values(1, 2, 8));

TEST_P(GraphList, RandomListsInRandomLayouts) {
    std::mt19937 rng(4711);
    for (int list = 0; list < 30; ++list) {
        SCOPED_TRACE("list " + std::to_string(list));
        const std::string text = random_list(1 + int(rng() % 60), rng);
        ASSERT_EQ(read_text_plainly(text).failure, no_failure);
        expect_same_for_every_block(text);
    }
}

// Lists in the layout the program writes, each entry "0 " or "1 " and a line end after each row,
// which the block reader takes 16 characters at a time where it can: the same graphs and texts
// as the plain reader, for rows of every length around 8 entries at a time, and for records in
// that layout with a flaw at one place.
TEST_P(GraphList, WrittenLayout) {
    const auto written = [](int id, const matrix& m) {
        std::string record = std::to_string(id) + "\n\n";
        for (const std::vector<int>& row : m) {
            for (const int x : row) record += x ? "1 " : "0 ";
            record += '\n';
        }
        return record;
    };
    std::mt19937 rng(2026);
    for (const int n : {2, 7, 8, 9, 15, 16, 17, 33, 64, 100}) {
        SCOPED_TRACE("order " + std::to_string(n));
        std::string list;
        for (int k = 0; k < 4; ++k)
            list += written(k + 1, iso_test::random_graph(n, 500, rng, k % 2 ? 200 : 0));
        expect_same_for_every_block(list, {1, 64, 4096, default_list_block});
    }
    const matrix m = iso_test::random_graph(20, 500, rng);
    const std::string good = written(5, m);
    // The first entry of row 12, its place in the text.
    std::size_t row_12 = good.find("\n\n") + 2;
    for (int i = 0; i < 12; ++i) row_12 = good.find('\n', row_12) + 1;
    const auto changed = [&good, row_12](std::size_t offset, const std::string& with) {
        std::string record = good;
        record.replace(row_12 + offset, with.size(), with);
        return record;
    };
    const std::string below = m[12][3] ? "0" : "1";  // entry (12, 3) against its mirror
    const struct {
        const char* name;
        std::string record;
    } flawed[] = {
        {"asymmetric entry", changed(6, below)},
        {"x for a 0",
         changed(2 * std::size_t(std::find(m[12].begin() + 13, m[12].end(), 0) - m[12].begin()),
                 "x")},
        {"x against a mirror 1", m[12][3] ? changed(6, "x") : changed(6, "1")},
        {"line end for a blank", changed(11, "\n")},
        {"two blanks", changed(1, "  ")},
        {"entries run together", changed(1, "0")},
        {"row cut short", good.substr(0, row_12 + 21)},
    };
    for (const auto& c : flawed) {
        SCOPED_TRACE(c.name);
        expect_same_for_every_block(c.record, {1, 64, 4096, default_list_block});
        expect_same_for_every_block(written(1, m) + c.record + written(9, m),
                                    {1, 64, 4096, default_list_block});
    }
}

// Cases that only the number, the text up to row 1 or row 1 itself decide.
TEST_P(GraphList, RecordsAtTheEdgesOfTheFormat) {
    const char* records[] = {
        "2147483647 0\n",
        "-2147483648 0\n",
        "+3 0\n",
        "-0 0 1\n1 0\n",
        "0007 0\n",
        "00000000000000000000000000009 0 1\n1 0\n",
        "12abc0 1\n1 0\n",
        "0x1 0 1\n1 0\n",
        "5.5 0 1\n1 0\n",
        "4 0\n",
        "4 0",
        "6 0 \t \n",
        "8 x01\n10",
        "9\n0101\n1010 0101 1010",
        "1 0 1\n1 0",
        "3\n0 1\n1 1\n",
    };
    std::mt19937 rng(99);
    for (const char* record : records) {
        SCOPED_TRACE(record);
        expect_same_for_every_block(record);
        const std::string list = random_list(3, rng);
        expect_same_for_every_block(list + "\n" + record + "\n" + list);
    }
}

struct bad_case {
    const char* name;
    std::string record;
    const char* text;
};

const bad_case bad_records[] = {
    {"letters for the number", "graph 1\n0\n", identifier_expected},
    {"a letter alone", "x", identifier_expected},
    {"number just past int", "2147483648 0\n", identifier_expected},
    {"negative number just past int", "-2147483649 0\n", identifier_expected},
    {"number past long", "99999999999999999999999 0\n", identifier_expected},
    {"sign only", "-\n0\n", identifier_expected},
    {"sign, then blank", "+ 5 0\n", identifier_expected},
    {"two signs", "--1 0\n", identifier_expected},
    {"2 in row 1", "5\n0 2\n1 0\n", illegal_entries},
    {"carriage return in row 1", "5\n0 1\r\n1 0\r\n", illegal_entries},
    {"letter in row 1", "5\n0 1 x\n1 0 1\n0 1 0\n", illegal_entries},
    {"0 in the skipped text, then junk", "9 v0 x\n1 0\n", illegal_entries},
    {"asymmetric entry", "4\n0 1 1\n1 0 1\n0 1 0\n", illegal_entries},
    {"2 below the diagonal, mirror 1", "6\n0 1\n2 0\n", illegal_entries},
    {"later asymmetric entry far down",
     "7\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 1\n0 0 0 0 0\n", illegal_entries},
};

// Each bad record alone, at the start, amid and at the end of good lists; the first one in list
// order decides the text, also when a second bad one follows.
TEST_P(GraphList, BadRecordsAnywhere) {
    std::mt19937 rng(1234);
    for (const bad_case& c : bad_records) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_text_plainly(c.record).failure, c.text);
        expect_same_for_every_block(c.record);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string before = round == 0 ? "" : random_list(int(rng() % 30), rng) + "\n";
            const std::string after = round == 3 ? "" : "\n" + random_list(int(rng() % 30), rng);
            const std::string second = round == 2 ? "\nx\n" : "";
            expect_same_for_every_block(before + c.record + after + second);
        }
    }
}

// Small forms of lists whose row 1 declares far more vertices than the text that follows holds:
// the texts stay those of the plain reader, a block reader splitting them included.
TEST_P(GraphList, LongFirstRows) {
    const int n = 300;
    std::string zeros = "1\n\n0";
    for (int k = 1; k < n; ++k) zeros += " 0";
    std::string ones = "2\n\n0";
    for (int k = 1; k < n; ++k) ones += " 1";
    std::string rows_of_zeros;
    for (int k = 1; k < n; ++k) rows_of_zeros += zeros.substr(3) + "\n";
    std::string letter = zeros;
    letter[letter.size() - 3] = 'x';
    const std::string short_rows = "0 0 0\n0 0\n0\n";
    const std::string graph = iso_test::record_text(5, iso_test::path(4)) + "\n";
    const struct {
        const char* name;
        std::string text;
        const char* failure;
    } cases[] = {
        {"row 1 alone, no line end", zeros, illegal_entries},
        {"row 1 alone", zeros + "\n", illegal_entries},
        {"row 1 of ones alone", ones + "\n", illegal_entries},
        {"row 1, then a few short rows", zeros + "\n" + short_rows, illegal_entries},
        {"row 1, short rows, then a letter for a number", zeros + "\n" + short_rows + "\nx",
         illegal_entries},
        {"a letter late in row 1", letter + "\n" + rows_of_zeros, illegal_entries},
        {"graphs, then row 1 alone", graph + graph + zeros + "\n", illegal_entries},
        {"every row, then a graph", zeros + "\n" + rows_of_zeros + graph, no_failure},
        {"row 1 of ones and the rest cut short", ones + "\n1 0" + short_rows, illegal_entries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_text_plainly(c.text).failure, c.failure);
        expect_same_for_every_block(c.text, {1, 64, 4096, default_list_block});
    }
}

TEST_P(GraphList, ListCutShortAtEveryPoint) {
    std::mt19937 rng(31);
    for (int list = 0; list < 3; ++list) {
        std::string text;
        for (int k = 0; k < 4; ++k)
            text +=
                random_layout(k, iso_test::random_graph(1 + int(rng() % 5), 500, rng), rng) + "\n";
        for (std::size_t length = 0; length <= text.size(); ++length) {
            SCOPED_TRACE("first " + std::to_string(length) + " bytes of list " +
                         std::to_string(list));
            expect_same_for_every_block(text.substr(0, length), {1, 3, 16, 4096});
        }
    }
}

TEST_P(GraphList, EndsOfTheList) {
    const std::string record = iso_test::record_text(3, iso_test::path(3));
    const char* ends[] = {
        "",    "\n",  "\r\n", " \t\n\v\f\r ", "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
        "\nx", "\n-", "\n4",  "\n4\n0 1\n"};
    for (const char* end : ends) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        expect_same_for_every_block(record + end);
        expect_same_for_every_block(end);
    }
}

TEST_P(GraphList, CrlfFileReadsLikeItsLfText) {
    std::mt19937 rng(2468);
    const std::string lf = random_list(40, rng);
    std::string crlf;
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    scoped_workspace workspace;
    write_file("graphs.txt", crlf);
    const outcome plain = read_text_plainly(lf);
    ASSERT_EQ(plain.failure, no_failure);
    for (const std::size_t block : block_sizes) {
        SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
        text_input_file in("graphs.txt");
        expect_same(read_in_blocks(in, block), plain);
    }
}

// A stop requested as any byte is taken ends the reading with "Computing stopped" wherever the
// plain reader stops; where that reader had already failed or finished, the block reader may
// have seen the stop first.
TEST_P(GraphList, StopsAtManyPoints) {
    std::mt19937 rng(8080);
    std::string text = random_list(12, rng);
    text += "\n" + iso_test::record_text(77, iso_test::random_graph(45, 500, rng));
    const std::string bad = text + "\n5\n0 2\n" + random_list(3, rng);
    for (const std::string& list : {text, bad}) {
        for (std::size_t stop_at = 0; stop_at < list.size() + 2; stop_at += 1 + rng() % 23) {
            SCOPED_TRACE("stop at byte " + std::to_string(stop_at));
            stopping_source plain_source(list, stop_at);
            std::istream plain_in(&plain_source);
            const outcome plain = read_plainly(plain_in);
            stop_flag = false;
            for (const std::size_t block : {1, 7, 64, 4096}) {
                SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
                stopping_source source(list, stop_at);
                std::istream in(&source);
                const outcome fast = read_in_blocks(in, block);
                stop_flag = false;
                if (plain.failure == texts::computing_stopped || fast.failure != plain.failure)
                    EXPECT_EQ(fast.failure, texts::computing_stopped);
                else
                    expect_same(fast, plain);
            }
        }
    }
}

TEST_P(GraphList, StopBeforeReading) {
    for (const std::string text : {"", "1 0", "x"}) {
        stop_flag = true;
        std::istringstream in(text);
        EXPECT_EQ(read_in_blocks(in, 64).failure, texts::computing_stopped);
    }
}

TEST_P(GraphList, GraphsAreAppended) {
    std::vector<isomorphism_graph> graphs(1);
    graphs[0].id = 42;
    std::istringstream in("1 0 1\n1 0\n2 0\n");
    read_graph_list(in, graphs, 5);
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_EQ(graphs[0].id, 42);
    EXPECT_EQ(iso_test::matrix_of(graphs[1]), iso_test::path(2));
    EXPECT_EQ(graphs[2].order(), 1);
    EXPECT_TRUE(in.eof());
}

// Numbers written with thousands separators.
class grouping : public std::numpunct<char> {
  protected:
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

// Streams that read numbers or white space otherwise than the classic locale, or that start in
// a failed state, read as read_isomorphism_graph reads them.
TEST_P(GraphList, StreamsOfTheirOwnKind) {
    struct stream_case {
        const char* name;
        std::string text;
        void (*prepare)(std::istream&);
    };
    const stream_case cases[] = {
        {"thousands separators", "1,000 0 1\n1 0\n2,5 0\n",
         [](std::istream& in) { in.imbue(std::locale(std::locale::classic(), new grouping)); }},
        {"hexadecimal numbers", "1f 0 1\n1 0\nff 0\n", [](std::istream& in) { in >> std::hex; }},
        {"numbers in any base", "0x1f 0 1\n1 0\n010 0\n",
         [](std::istream& in) { in.unsetf(std::ios::basefield); }},
        {"failed before reading", "1 0\n",
         [](std::istream& in) { in.setstate(std::ios::failbit); }},
        {"at its end before reading", "1 0\n",
         [](std::istream& in) { in.setstate(std::ios::eofbit); }},
    };
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream plain_in(c.text);
        c.prepare(plain_in);
        const outcome plain = read_plainly(plain_in);
        std::istringstream in(c.text);
        c.prepare(in);
        expect_same(read_in_blocks(in, 4), plain);
    }
}

// A record of order n whose row 1 is joined to every later vertex, in the written form.
std::string star_record(int n) {
    return iso_test::record_text(1, iso_test::star(n));
}

// One record through every path that reads one: the stream reader on its own, and the list
// reader in blocks of every size and one record at a time for a stream of its own locale. The
// paths share one reader, so a fault in what each of them hands it shows as a difference here;
// a stream of its own locale reads the number with its own `>>`, against which the classic
// reading of it is checked.
TEST_P(GraphList, EveryPathReadsARecordAlike) {
    const struct {
        const char* name;
        std::string text;
        const char* failure;
    } cases[] = {
        {"plus sign", "+3 0 1\n1 0\n", no_failure},
        {"least int", "-2147483648 0\n", no_failure},
        {"greatest int", "2147483647 0\n", no_failure},
        {"past int", "2147483648 0\n", identifier_expected},
        {"sign apart from its digits", "- 1 0\n", identifier_expected},
        {"two signs", "--1 0\n", identifier_expected},
        {"least int less one", "-2147483649 0\n", identifier_expected},
        {"past long", "99999999999999999999999 0\n", identifier_expected},
        {"minus zero", "-0 0\n", no_failure},
        {"leading zeros", "00000000000000000000000000009 0\n", no_failure},
        {"letters after the digits", "12abc0 1\n1 0\n", no_failure},
        {"hexadecimal form", "0x1 0 1\n1 0\n", no_failure},
        {"decimal point", "5.5 0 1\n1 0\n", no_failure},
        {"a letter", "x 0\n", identifier_expected},
        {"number alone", "5", illegal_entries},
        {"no 0 after the number", "5 abc\n", illegal_entries},
        {"byte 255 in the skipped text",
         "5 \xff"
         "0 1\n1 0\n",
         no_failure},
        {"byte 255 as a 0 entry", "5 0 1 0\n1 0 1\n\xff 1 0\n", no_failure},
        {"byte 255 in row 1", "5 0 \xff\n0 0\n", illegal_entries},
        {"vertical tab in row 1", "5 0\v1\n1 0\n", illegal_entries},
        {"vertical tab and form feed between later entries", "5 0 1\n\v1\f0\n", no_failure},
        {"loop on a later row", "5 0 1\n1 1\n", no_failure},
        {"asymmetric", "5 0 1\n0 0\n", illegal_entries},
        {"last entry missing", "5 0 1 1\n1 0 1\n1 1", illegal_entries},
        {"row 1 of 32 entries", star_record(32), no_failure},
        {"row 1 of 33 entries", star_record(33), no_failure},
        {"row 1 of 65 entries", star_record(65), no_failure},
        {"row 1 of 65 entries, the last entry missing",
         star_record(65).substr(0, star_record(65).size() - 3), illegal_entries},
    };
    const auto own_locale = [](std::istream& in) {
        in.imbue(std::locale(std::locale::classic(), new std::numpunct<char>));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream alone(c.text);
        isomorphism_graph graph;
        outcome expected;
        expected.failure = thrown_text([&] { read_isomorphism_graph(alone, graph); });
        EXPECT_EQ(expected.failure, c.failure);
        if (expected.failure == no_failure) expected.graphs.push_back(graph);
        for (const std::size_t block : block_sizes) {
            SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
            std::istringstream in(c.text);
            expect_same(read_in_blocks(in, block), expected);
        }
        SCOPED_TRACE("own locale");
        std::istringstream list_in(c.text);
        own_locale(list_in);
        expect_same(read_in_blocks(list_in, 4), expected);
        std::istringstream alone_in(c.text);
        own_locale(alone_in);
        isomorphism_graph own;
        EXPECT_EQ(thrown_text([&] { read_isomorphism_graph(alone_in, own); }), c.failure);
        if (expected.failure == no_failure) {
            EXPECT_TRUE(own == graph);
        }
    }
}

// The parts of the list go through the caller's work where they were read, records longer than
// a block and streams read one record at a time included, and reach the caller in list order;
// before a bad record's text is thrown, the graphs taken are those that come before it.
TEST_P(GraphList, PartsCarryTheWorkDoneOnThem) {
    std::mt19937 rng(2718);
    for (int list = 0; list < 6; ++list) {
        SCOPED_TRACE("list " + std::to_string(list));
        const std::string good = random_list(20 + int(rng() % 40), rng);
        const std::string text =
            good + (list % 2 ? "\n5\n0 2\n" : "") + (list % 3 ? "" : "\n" + random_list(5, rng));
        const outcome before_bad = read_text_plainly(good);
        const outcome plain = read_text_plainly(text);
        for (const bool classic : {true, false}) {
            for (const std::size_t block :
                 {std::size_t(1), std::size_t(13), std::size_t(400), default_list_block}) {
                SCOPED_TRACE((classic ? "block of " : "own locale, block of ") +
                             std::to_string(block));
                std::istringstream in(text);
                if (!classic)
                    in.imbue(std::locale(std::locale::classic(), new std::numpunct<char>));
                std::vector<isomorphism_graph> taken;
                std::size_t without_work = 0;
                const std::string failure = thrown_text([&] {
                    read_graph_parts(
                        in,
                        [](graph_part& part) {
                            for (const isomorphism_graph& graph : part.graphs)
                                part.certificates.push_back(canonical_certificate(graph));
                        },
                        [&](graph_part&& part) {
                            for (std::size_t k = 0; k < part.graphs.size(); ++k) {
                                if (k >= part.certificates.size() ||
                                    part.certificates[k] != canonical_certificate(part.graphs[k]))
                                    ++without_work;
                                taken.push_back(std::move(part.graphs[k]));
                            }
                        },
                        block);
                });
                EXPECT_EQ(failure, plain.failure);
                EXPECT_EQ(without_work, 0u);
                const std::vector<isomorphism_graph>& expected =
                    plain.failure == no_failure ? plain.graphs : before_bad.graphs;
                ASSERT_LE(taken.size(), expected.size());
                if (plain.failure == no_failure) {
                    EXPECT_EQ(taken.size(), expected.size());
                }
                for (std::size_t k = 0; k < taken.size(); ++k)
                    ASSERT_TRUE(taken[k] == expected[k]) << "graph " << k << " of the list";
            }
        }
    }
}

}  // namespace
