#pragma once
// The random graph lists of the benchmarks: G(n, 1/2), three in ten of them relabelled copies
// of an earlier one, written as the isomorphism tab reads them and, where asked, in graph6 for
// nauty's tools.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// graph6 of an n x n 0/1 matrix, as nauty's tools read it: the order, then the upper triangle
// column by column, six bits a character.
inline std::string graph6_line(const std::vector<char>& a, int n) {
    std::string line;
    if (n <= 62) {
        line += char(63 + n);
    } else {
        line += char(126);
        for (int shift = 12; shift >= 0; shift -= 6) line += char(63 + ((n >> shift) & 63));
    }
    int bits = 0, value = 0;
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i) {
            value = (value << 1) | (a[std::size_t(i) * n + j] ? 1 : 0);
            if (++bits == 6) {
                line += char(63 + value);
                bits = value = 0;
            }
        }
    if (bits) line += char(63 + (value << (6 - bits)));
    line += '\n';
    return line;
}

// Writes `count` graphs of order n, numbered from 1, to records and, when given, to graph6.
inline void write_random_list(int n, int count, unsigned seed, std::ostream& records,
                              std::ostream* graph6 = nullptr) {
    std::mt19937 random(seed);
    std::bernoulli_distribution edge(0.5);
    std::vector<std::vector<char>> kept;
    std::vector<int> p(static_cast<std::size_t>(n));
    std::string text;
    for (int g = 1; g <= count; ++g) {
        std::vector<char> a(std::size_t(n) * n, 0);
        if (!kept.empty() && std::uniform_int_distribution<int>(0, 9)(random) < 3) {
            const std::vector<char>& base =
                kept[std::uniform_int_distribution<std::size_t>(0, kept.size() - 1)(random)];
            std::iota(p.begin(), p.end(), 0);
            std::shuffle(p.begin(), p.end(), random);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    a[std::size_t(p[i]) * n + p[j]] = base[std::size_t(i) * n + j];
        } else {
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                    a[std::size_t(i) * n + j] = a[std::size_t(j) * n + i] = edge(random);
            kept.push_back(a);
        }
        text = std::to_string(g) + "\n\n";
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) text += a[std::size_t(i) * n + j] ? "1 " : "0 ";
            text += '\n';
        }
        text += '\n';
        records << text;
        if (graph6) *graph6 << graph6_line(a, n);
    }
}
