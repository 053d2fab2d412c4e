/*
 * Ranks known names by how few typing slips separate them from a misspelt one, and words the hint
 * that can end an error message. ClosestNames drops candidates by length, measures the rest with
 * EditDistance, then sorts them and keeps the nearest; DidYouMean joins that result into one
 * phrase. Letter case is folded a byte at a time.
 */
#include "app/closest_names.hpp"

#include <algorithm>
#include <cctype>

namespace game::app {
namespace {

// std::tolower is undefined for negative values, which a plain char may hold, hence the cast to
// unsigned char.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many letters from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

/// Edits (insert, delete, substitute, swap two neighbours) from `a` to `b`, letter case ignored.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of `a` and the first j of `b`; row 0 and
    // column 0 are pure insertions and deletions.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit: "ab" to "ba" takes d[0][0] + 1 = 1, where two
            // substitutions would make 2.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

}  // namespace

std::vector<std::string> ClosestNames(std::string_view name, std::span<const std::string> candidates, std::size_t limit) {
    struct Near {
        std::size_t distance;
        std::size_t order;
        const std::string* text;
    };
    // A name of 5 letters allows 2 edits, one of 12 allows 4.
    const std::size_t most = std::max<std::size_t>(2, name.size() / 3);
    std::vector<Near> near;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        if (c == name) continue;
        // A case-only difference comes before every other.
        if (EqualIgnoringCase(c, name)) {
            near.push_back({0, i, &c});
            continue;
        }
        // Names far longer or shorter cannot be close; skip them before the quadratic measure.
        const std::size_t gap = c.size() > name.size() ? c.size() - name.size() : name.size() - c.size();
        // Each insertion or deletion changes the length by one, so the distance is never below the
        // gap.
        if (gap > most) continue;
        if (const std::size_t d = EditDistance(name, c); d <= most) near.push_back({d, i, &c});
    }
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
    });
    std::vector<std::string> out;
    for (const Near& n : near) {
        // Only the nearest: a name one edit further than the best may still be meant, farther ones not.
        if (out.size() == limit || n.distance > near.front().distance + 1) break;
        // A repeated candidate is passed over and uses up none of `limit`.
        if (std::find(out.begin(), out.end(), *n.text) == out.end()) out.push_back(*n.text);
    }
    return out;
}

std::string DidYouMean(std::string_view name, std::span<const std::string> candidates, std::string_view prefix) {
    const std::vector<std::string> names = ClosestNames(name, candidates);
    if (names.empty()) return {};
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("'" + std::string(prefix) + names[i] + "'");
    return text + "?";
}

}  // namespace game::app
