#include "diff/align.h"

#include <unordered_set>

namespace {

using Index = std::ptrdiff_t;
using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

// A run of matches from (x, y) to (u, v) on one diagonal.
struct Snake {
  Index x = 0;
  Index y = 0;
  Index u = 0;
  Index v = 0;
};

class Aligner {
 public:
  Aligner(std::span<const int> a, std::span<const int> b)
      : a_(a), b_(b), forward_(2 * (a.size() + b.size()) + 4), backward_(forward_.size()) {}

  // The matches of a[a0, a1) against b[b0, b1).
  void align(Index a0, Index a1, Index b0, Index b1, Matches& matches) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) {
      matches.emplace_back(a0++, b0++);
    }
    Index common_end = 0;
    while (a1 - common_end > a0 && b1 - common_end > b0 &&
           a_[a1 - common_end - 1] == b_[b1 - common_end - 1]) {
      ++common_end;
    }
    a1 -= common_end;
    b1 -= common_end;
    if (a0 < a1 && b0 < b1) {
      const Snake snake = middle_snake(a0, a1, b0, b1);
      align(a0, a0 + snake.x, b0, b0 + snake.y, matches);
      for (Index i = snake.x; i < snake.u; ++i) {
        matches.emplace_back(a0 + i, b0 + snake.y + (i - snake.x));
      }
      align(a0 + snake.u, a1, b0 + snake.v, b1, matches);
    }
    for (Index i = 0; i < common_end; ++i) {
      matches.emplace_back(a1 + i, b1 + i);
    }
  }

 private:
  // The furthest x reached on each diagonal k, forward from the start or backward from the end
  // (counted from the end); diagonals run from -(N + M) to N + M.
  Index& reach(std::vector<Index>& furthest, Index k) const {
    return furthest[static_cast<std::size_t>(k + offset_)];
  }

  // One diagonal's step of pass d: from the better of its neighbours one difference further, then along
  // the equal elements (`equal(x, y)` compares them as the pass counts). The run of matches it followed.
  template <typename Equal>
  Snake extend(std::vector<Index>& furthest, Index k, Index d, Index n, Index m, const Equal& equal) const {
    Index x = k == -d || (k != d && reach(furthest, k - 1) < reach(furthest, k + 1))
                  ? reach(furthest, k + 1)
                  : reach(furthest, k - 1) + 1;
    Index y = x - k;
    const Snake run{.x = x, .y = y};
    while (x < n && y < m && equal(x, y)) {
      ++x;
      ++y;
    }
    reach(furthest, k) = x;
    return {run.x, run.y, x, y};
  }

  // Both a[a0, a1) and b[b0, b1) are non-empty and differ in their first and last elements. The snake's
  // places are relative to (a0, b0).
  Snake middle_snake(Index a0, Index a1, Index b0, Index b1) {
    const Index n = a1 - a0;
    const Index m = b1 - b0;
    const Index delta = n - m;
    const bool odd = (delta & 1) != 0;
    const auto from_start = [&](Index x, Index y) { return a_[a0 + x] == b_[b0 + y]; };
    const auto from_end = [&](Index x, Index y) { return a_[a1 - 1 - x] == b_[b1 - 1 - y]; };
    offset_ = n + m + 1;
    reach(forward_, 1) = 0;
    reach(backward_, 1) = 0;
    for (Index d = 0; d <= (n + m + 1) / 2; ++d) {
      for (Index k = -d; k <= d; k += 2) {
        const Snake run = extend(forward_, k, d, n, m, from_start);
        if (odd && delta - k >= -(d - 1) && delta - k <= d - 1 && run.u + reach(backward_, delta - k) >= n) {
          return run;
        }
      }
      for (Index k = -d; k <= d; k += 2) {
        const Snake run = extend(backward_, k, d, n, m, from_end);
        if (!odd && delta - k >= -d && delta - k <= d && run.u + reach(forward_, delta - k) >= n) {
          return {n - run.u, m - run.v, n - run.x, m - run.y};
        }
      }
    }
    return {0, 0, 0, 0};  // not reached: the paths meet by d = ceil((N + M) / 2)
  }

  std::span<const int> a_;
  std::span<const int> b_;
  std::vector<Index> forward_;
  std::vector<Index> backward_;
  Index offset_ = 0;
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> common_subsequence(std::span<const int> a,
                                                                    std::span<const int> b) {
  // An element that the other sequence lacks is in no common subsequence: it is left out before the
  // search, whose cost grows with the differences, and the places are mapped back after it.
  const std::unordered_set<int> in_a(a.begin(), a.end());
  const std::unordered_set<int> in_b(b.begin(), b.end());
  std::vector<int> kept_a;
  std::vector<std::size_t> place_a;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (in_b.contains(a[i])) {
      kept_a.push_back(a[i]);
      place_a.push_back(i);
    }
  }
  std::vector<int> kept_b;
  std::vector<std::size_t> place_b;
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (in_a.contains(b[j])) {
      kept_b.push_back(b[j]);
      place_b.push_back(j);
    }
  }
  Matches matches;
  Aligner aligner(kept_a, kept_b);
  aligner.align(0, static_cast<Index>(kept_a.size()), 0, static_cast<Index>(kept_b.size()), matches);
  for (auto& [i, j] : matches) {
    i = place_a[i];
    j = place_b[j];
  }
  return matches;
}
