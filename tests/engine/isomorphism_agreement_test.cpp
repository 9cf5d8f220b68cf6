// The isomorphism stage on every core against the graph-by-graph stage it replaced: the same
// output bytes, log and failure text for random lists, bad records and stops at many points,
// with one worker and with many.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism/class_builder.h"
#include "isomorphism/isomorphism_classes.h"
#include "isomorphism_helpers.h"
#include "isomorphism_reference.h"
#include "test_support.h"

namespace {

using iso_test::matrix;
using stage = void (*)(progress_sink*, std::istream&, std::ostream&, classes_output);

// Records the log as it happens, undo included, and requests a stop when a given line is
// added.
class event_sink : public progress_sink {
  public:
    explicit event_sink(std::string trigger) : trigger_(std::move(trigger)) {}
    void append_line(const std::string& text) override {
        events.push_back("+" + text);
        if (text == trigger_) stop_flag = true;
    }
    void undo_line() override { events.push_back("-"); }
    std::vector<std::string> events;

  private:
    std::string trigger_;
};

// Keeps what is written and requests a stop once the text reaches a given length.
class stopping_buffer : public std::streambuf {
  public:
    explicit stopping_buffer(std::size_t stop_at) : stop_at_(stop_at) {}
    std::string text;

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) add(std::string(1, traits_type::to_char_type(c)));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        add(std::string(s, std::size_t(n)));
        return n;
    }

  private:
    void add(const std::string& part) {
        text += part;
        if (text.size() >= stop_at_) stop_flag = true;
    }
    std::size_t stop_at_;
};

struct outcome {
    std::string output;
    std::vector<std::string> events;
    std::string failure;
};

constexpr classes_output full_form = classes_output::with_listing;
constexpr classes_output representatives_only = classes_output::representatives_only;

outcome run(stage s, const std::string& input, classes_output form, const std::string& trigger = "",
            std::size_t stop_at = std::string::npos) {
    stop_flag = false;
    event_sink window(trigger);
    stopping_buffer buffer(stop_at);
    std::istringstream in(input);
    std::ostream out(&buffer);
    outcome result;
    result.failure = thrown_text([&] { s(&window, in, out, form); });
    stop_flag = false;
    result.output = buffer.text;
    result.events = window.events;
    return result;
}

void expect_same(const outcome& fast, const outcome& plain) {
    EXPECT_EQ(fast.failure, plain.failure);
    EXPECT_EQ(fast.output, plain.output);
    EXPECT_EQ(fast.events, plain.events);
}

// The stage writes a run of records in one write and polls at its end, so a stop the output's
// buffer asks for meanwhile is seen there, as one from the window would be: the output must be
// what the plain stage leaves when its stop comes at that length, or, after the last poll, the
// whole. True when the stage stopped.
bool expect_same_after_a_stop_while_writing(const std::string& input, classes_output form,
                                            std::size_t stop_at) {
    const outcome fast = run(isomorphism_classes, input, form, "", stop_at);
    const bool stopped = fast.failure != "<no failure>";
    expect_same(fast, run(reference::isomorphism_classes, input, form, "",
                          stopped ? fast.output.size() : std::string::npos));
    return stopped;
}

matrix relabelled_copy(const matrix& m, std::mt19937& rng) {
    matrix copy;
    do copy = iso_test::relabel(m, iso_test::random_permutation(int(m.size()), rng));
    while (iso_test::loop_on_first(copy));
    return copy;
}

// count graphs, about a third of them relabelled copies of earlier ones; orders mostly small,
// a few up to largest; loops on some.
std::vector<matrix> random_list(int count, int largest, std::mt19937& rng) {
    std::vector<matrix> list;
    for (int k = 0; k < count; ++k) {
        if (!list.empty() && rng() % 3 == 0) {
            list.push_back(relabelled_copy(list[rng() % list.size()], rng));
        } else {
            const int n = rng() % 10 == 0 ? 1 + int(rng() % largest) : 1 + int(rng() % 7);
            list.push_back(
                iso_test::random_graph(n, 200 + int(rng() % 600), rng, rng() % 4 == 0 ? 300 : 0));
        }
    }
    return list;
}

std::string list_text(const std::vector<matrix>& list, std::mt19937& rng) {
    std::string text;
    for (const matrix& m : list) text += iso_test::record_text(int(rng() % 200) - 20, m);
    return text;
}

class IsomorphismAgreement : public on_workers {};

INSTANTIATE_TEST_SUITE_P(Workers, IsomorphismAgreement, ::testing::Values(1, 2, 8));

TEST_P(IsomorphismAgreement, RandomLists) {
    std::mt19937 rng(1234);
    for (int list = 0; list < 8; ++list) {
        SCOPED_TRACE("list " + std::to_string(list));
        const std::string input =
            list_text(list == 0 ? random_list(60, 70, rng) : random_list(150, 20, rng), rng);
        for (const classes_output form : {full_form, representatives_only}) {
            SCOPED_TRACE(form == full_form ? "full form" : "representatives only");
            expect_same(run(isomorphism_classes, input, form),
                        run(reference::isomorphism_classes, input, form));
        }
    }
}

TEST_P(IsomorphismAgreement, BadRecords) {
    std::mt19937 rng(77);
    const char* bad[] = {
        "4\n0 1 1\n1 0 1\n0 1 0\n", "x\n", "5\n0 2\n",          "6\n0 1\n1",
        "2147483648 0\n",           "-\n", "7\n0 1\r\n1 0\r\n",
    };
    for (int round = 0; round < 21; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<matrix> list = random_list(60, 12, rng);
        std::string input;
        const std::size_t at = rng() % list.size();
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (k == at) input += bad[round % 7];
            input += iso_test::record_text(int(k), list[k]);
        }
        expect_same(run(isomorphism_classes, input, full_form),
                    run(reference::isomorphism_classes, input, full_form));
    }
}

// A list longer than a block of the reader, read in many parts that are classified as they come:
// a bad record late in the list still fails before any graph is logged or anything written, and
// stops late in the log or in the listing leave what the plain stage leaves.
TEST_P(IsomorphismAgreement, LongListsReadInManyParts) {
    std::mt19937 rng(9000);
    std::vector<matrix> bases;
    for (int k = 0; k < 60; ++k) bases.push_back(iso_test::random_graph(6 + k % 4, 500, rng));
    std::vector<std::string> records;
    std::size_t first_in_second_block = 0;
    std::size_t length = 0;
    for (int k = 0; k < 9000; ++k) {
        const matrix& base = bases[std::size_t(k < 60 ? k : int(rng() % 60))];
        records.push_back(iso_test::record_text(k + 1, relabelled_copy(base, rng)));
        length += records.back().size();
        if (!first_in_second_block && length > (std::size_t(1) << 20)) first_in_second_block = k;
    }
    ASSERT_GT(first_in_second_block, 0u);
    const auto list_with = [&](std::size_t at, const std::string& bad) {
        std::string text;
        for (std::size_t k = 0; k < records.size(); ++k) {
            if (k == at) text += bad;
            text += records[k];
        }
        return text;
    };
    const std::string whole = list_with(records.size(), "");
    struct long_case {
        std::string name;
        std::string input;
        bool list_classes;
        std::string trigger;
        std::size_t stop_at;
    };
    const std::size_t none = std::string::npos;
    std::vector<long_case> cases = {
        {"whole list, full form", whole, true, "", none},
        {"whole list, representatives only", whole, false, "", none},
        {"record cut short at the end", whole + "9001\n0 1 1\n1 0 1\n", true, "", none},
        {"stop in the listing", whole, true, "", 20000},
        {"stop among the representatives", whole, false, "", 3000},
    };
    // Bad records of every kind all over the list, and around the start of the second block.
    const char* bad[] = {"4\n0 1 1\n1 0 1\n0 1 0\n", "x\n", "5\n0 2\n", "2147483648 0\n", "-\n"};
    std::vector<std::size_t> places = {first_in_second_block - 1, first_in_second_block,
                                       first_in_second_block + 1};
    for (std::size_t at = 0; at < records.size(); at += 643) places.push_back(at);
    places.push_back(records.size() - 1);
    for (std::size_t k = 0; k < places.size(); ++k)
        cases.push_back({"bad record before graph " + std::to_string(places[k] + 1),
                         list_with(places[k], bad[k % 5]), k % 2 == 0, "", none});
    // Stops at the log lines of graphs all over the list: those that join a class stop at their
    // progress line, the others at the next poll.
    std::vector<int> graphs = {8999};
    for (int graph = 7; graph <= 9000; graph += 811) graphs.push_back(graph);
    for (const int graph : graphs) {
        const std::string line = "Graph " + std::to_string(graph) + " ...";
        cases.push_back({"stop at " + line, whole, graph % 2 == 1, line, none});
        cases.push_back({"stop at " + line + " done", whole, true, line + " done", none});
    }
    for (const long_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stop_at != none) {
            EXPECT_TRUE(expect_same_after_a_stop_while_writing(
                c.input, c.list_classes ? full_form : representatives_only, c.stop_at));
            continue;
        }
        const outcome plain =
            run(reference::isomorphism_classes, c.input,
                c.list_classes ? full_form : representatives_only, c.trigger, c.stop_at);
        expect_same(run(isomorphism_classes, c.input,
                        c.list_classes ? full_form : representatives_only, c.trigger, c.stop_at),
                    plain);
    }
}

// Stops requested at log lines where both stages have a poll before their next step: the
// " done" lines, the progress line of a graph that joins a class (both compare it with that
// class), and the class lines.
TEST_P(IsomorphismAgreement, StopsAtLogLines) {
    std::mt19937 rng(555);
    const std::string input = list_text(random_list(80, 12, rng), rng);
    const outcome whole = run(reference::isomorphism_classes, input, full_form);
    ASSERT_EQ(whole.failure, "<no failure>");
    std::vector<std::string> triggers;
    for (const std::string& event : whole.events)
        if (event != "-" && event.find(" ...") == std::string::npos) triggers.push_back(event);
    // Graph numbers repeat in the list, so a trigger stops at its first occurrence.
    for (std::size_t k = 0; k < whole.events.size(); ++k)
        if (whole.events[k].size() > 9 &&
            whole.events[k].compare(whole.events[k].size() - 9, 9, " ... done") == 0)
            triggers.push_back(whole.events[k].substr(1));
    std::size_t tried = 0;
    for (const std::string& trigger : triggers) {
        if (trigger.empty()) continue;
        SCOPED_TRACE("stop at " + trigger);
        const outcome plain = run(reference::isomorphism_classes, input, full_form, trigger);
        expect_same(run(isomorphism_classes, input, full_form, trigger), plain);
        ++tried;
    }
    EXPECT_GT(tried, 80u);
}

TEST_P(IsomorphismAgreement, StopAtTheProgressLineOfAJoiningGraph) {
    // Graphs 1 and 2 found classes, 3 joins the first: both stages compare 3 with class 1.
    const std::string input =
        iso_test::record_text(1, iso_test::path(4)) + iso_test::record_text(2, iso_test::star(4)) +
        iso_test::record_text(3, iso_test::relabel(iso_test::path(4), {3, 1, 0, 2})) +
        iso_test::record_text(4, iso_test::cycle(4));
    const outcome plain = run(reference::isomorphism_classes, input, full_form, "Graph 3 ...");
    EXPECT_EQ(plain.events.back(), "+Graph 3 ...");
    expect_same(run(isomorphism_classes, input, full_form, "Graph 3 ..."), plain);
}

// Stops requested when the output reaches a given length: inside the listing, inside
// records, between a record and its spectrum and inside spectra.
TEST_P(IsomorphismAgreement, StopsWhileWriting) {
    std::mt19937 rng(808);
    for (const classes_output form : {full_form, representatives_only}) {
        SCOPED_TRACE(form == full_form ? "full form" : "representatives only");
        const std::string input = list_text(random_list(40, 9, rng), rng);
        const std::size_t length = run(reference::isomorphism_classes, input, form).output.size();
        ASSERT_GT(length, 1000u);
        int stopped = 0;
        for (std::size_t stop_at = 1; stop_at < length; stop_at += 1 + rng() % 61) {
            SCOPED_TRACE("stop at byte " + std::to_string(stop_at));
            stopped += expect_same_after_a_stop_while_writing(input, form, stop_at);
        }
        EXPECT_GT(stopped, 0);
    }
}

// The writer the extensions computation calls with the representatives it gathered in a class
// builder: the representatives-only form of the stage, also after a stop while writing.
TEST_P(IsomorphismAgreement, RepresentativesWrittenFromAClassBuilder) {
    std::mt19937 rng(2024);
    const std::vector<matrix> list = random_list(50, 10, rng);
    std::string input;
    for (std::size_t k = 0; k < list.size(); ++k) input += iso_test::record_text(int(k), list[k]);
    const auto write = [&](std::size_t stop_at) {
        class_builder classes(class_members::dropped);
        for (std::size_t k = 0; k < list.size(); ++k) {
            isomorphism_graph graph = iso_test::make_graph(int(k), list[k]);
            const certificate c = canonical_certificate(graph);
            classes.add(std::move(graph), c);
        }
        stop_flag = false;
        stopping_buffer buffer(stop_at);
        std::ostream out(&buffer);
        const std::string failure = thrown_text([&] {
            write_representatives(classes.representatives(), representative_numbers::renumbered,
                                  out);
        });
        stop_flag = false;
        return failure + "|" + buffer.text;
    };
    const outcome whole = run(reference::isomorphism_classes, input, representatives_only);
    EXPECT_EQ(write(std::string::npos), "<no failure>|" + whole.output);
    int stopped = 0;
    for (std::size_t stop_at = 1; stop_at < whole.output.size(); stop_at += 1 + rng() % 97) {
        SCOPED_TRACE("stop at byte " + std::to_string(stop_at));
        const std::string written = write(stop_at);
        const std::size_t bar = written.find('|');
        const bool stop_seen = written.compare(0, bar, "<no failure>") != 0;
        stopped += stop_seen;
        // As in expect_same_after_a_stop_while_writing.
        const outcome plain =
            run(reference::isomorphism_classes, input, representatives_only, "",
                stop_seen ? written.size() - bar - 1 : std::string::npos);
        EXPECT_EQ(written, plain.failure + "|" + plain.output);
    }
    EXPECT_GT(stopped, 0);
}

// Records of a large order are written from their graphs, the rest from the workers' text: a
// list that mixes both, stopped inside and around the large ones.
TEST_P(IsomorphismAgreement, StopsWhileWritingLargeRecords) {
    std::mt19937 rng(6565);
    std::string input = list_text(random_list(6, 8, rng), rng);
    input += iso_test::record_text(65, iso_test::random_graph(65, 400, rng, 100));
    input += list_text(random_list(6, 8, rng), rng);
    input += iso_test::record_text(66, iso_test::random_graph(66, 600, rng));
    const std::size_t length =
        run(reference::isomorphism_classes, input, representatives_only).output.size();
    expect_same(run(isomorphism_classes, input, representatives_only),
                run(reference::isomorphism_classes, input, representatives_only));
    int stopped = 0;
    for (std::size_t stop_at = 1; stop_at < length; stop_at += 1 + rng() % (length / 24)) {
        SCOPED_TRACE("stop at byte " + std::to_string(stop_at));
        stopped += expect_same_after_a_stop_while_writing(input, representatives_only, stop_at);
    }
    EXPECT_GT(stopped, 0);
}

// A stop at any moment while the representatives go to a file must leave the file as the plain
// stage leaves it at one of its polls: the one right after the last byte that reached the file.
TEST_P(IsomorphismAgreement, StopAtAnyMomentWhileWritingAFile) {
    // Orders whose spectra take long enough for stops to fall all over the text.
    std::mt19937 rng(4242);
    std::vector<matrix> list;
    for (int k = 0; k < 100; ++k)
        list.push_back(iso_test::random_graph(16 + int(rng() % 9), 500, rng));
    std::string input;
    for (std::size_t k = 0; k < list.size(); ++k) input += iso_test::record_text(int(k), list[k]);
    class_builder classes(class_members::dropped);
    for (std::size_t k = 0; k < list.size(); ++k) {
        isomorphism_graph graph = iso_test::make_graph(int(k), list[k]);
        const certificate c = canonical_certificate(graph);
        classes.add(std::move(graph), c);
    }
    const std::string whole =
        run(reference::isomorphism_classes, input, representatives_only).output;
    scoped_workspace workspace;
    // A negative delay: no stop.
    const auto write = [&](int delay_us, std::string& failure) {
        std::vector<isomorphism_graph> representatives = classes.representatives();
        stop_flag = false;
        {
            std::ofstream out("classes.txt", std::ios::binary);
            std::thread stopper([&] {
                if (delay_us < 0) return;
                std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
                stop_flag = true;
            });
            failure = thrown_text([&] {
                write_representatives(representatives, representative_numbers::renumbered, out);
            });
            stopper.join();
        }
        stop_flag = false;
        return read_file("classes.txt");
    };
    std::string failure;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(write(-1, failure), whole);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    for (int round = 0; round < 12; ++round) {
        const int delay_us = int(rng() % std::uint32_t(took.count() + 1));
        SCOPED_TRACE("stop after " + std::to_string(delay_us) + " us");
        const std::string written = write(delay_us, failure);
        if (failure == "<no failure>") {
            EXPECT_EQ(written, whole);
        } else {
            ASSERT_EQ(failure, "Computing stopped");
            if (written.empty()) continue;  // stopped before the first write
            const outcome plain = run(reference::isomorphism_classes, input, representatives_only,
                                      "", written.size());
            EXPECT_EQ(written, plain.output);
        }
    }
}

// A stop reaches the workers wherever the stage is: it ends long before the list is done.
TEST_P(IsomorphismAgreement, StopsSoonWhileTheWorkersAreBusy) {
    std::mt19937 rng(31);
    std::string input;
    for (int k = 0; k < 3000; ++k)
        input += iso_test::record_text(k, iso_test::random_graph(24, 500, rng));
    for (const int wait_ms : {5, 60, 250}) {
        SCOPED_TRACE("stop after " + std::to_string(wait_ms) + " ms");
        stop_flag = false;
        std::istringstream in(input);
        std::ostringstream out;
        auto running = std::async(std::launch::async, [&] {
            return thrown_text(
                [&] { isomorphism_classes(nullptr, in, out, representatives_only); });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        const auto asked = std::chrono::steady_clock::now();
        stop_flag = true;
        const std::string text = running.get();
        const auto latency = std::chrono::steady_clock::now() - asked;
        if (text == "<no failure>") continue;  // a fast machine may finish first
        EXPECT_EQ(text, "Computing stopped");
        EXPECT_LT(latency, std::chrono::seconds(2));
    }
    stop_flag = false;
}

TEST_P(IsomorphismAgreement, StopBeforeAnything) {
    const std::string input = iso_test::record_text(1, iso_test::path(4));
    stop_flag = true;
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(thrown_text([&] { isomorphism_classes(nullptr, in, out, full_form); }),
              "Computing stopped");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
