#pragma once
// The longest common subsequence of two sequences of numbers, by Myers' O((N + M) D) algorithm in linear
// space: the middle snake of the edit graph, found from both ends at once, splits the problem in two.
// Its cost grows with N + M times the number of differences D: two scripts of 32,000 records whose
// records are all different but drawn from a few kinds take about 2 s.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

// The places (i, j) with a[i] == b[j] of a longest common subsequence, in ascending order of both.
std::vector<std::pair<std::size_t, std::size_t>> common_subsequence(std::span<const int> a,
                                                                    std::span<const int> b);
