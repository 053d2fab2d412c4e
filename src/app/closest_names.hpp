#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game::app {

/// The names among `candidates` that `name` most likely meant, for "did you mean" hints: first those that
/// differ from it in letter case only, then those within a few edits of it (letters added, dropped,
/// changed or swapped, letter case ignored; at most a third of its length, and at least 2), nearest
/// first and in `candidates`' order among equals, and none more than one edit further than the nearest.
/// At most `limit`, each once; never `name` itself.
[[nodiscard]] std::vector<std::string> ClosestNames(std::string_view name, std::span<const std::string> candidates,
                                                    std::size_t limit = 3);

/// "; did you mean 'A'?" or "; did you mean 'A', 'B' or 'C'?" for ClosestNames, or "" when none is close;
/// each name shown after `prefix` (the words before the misspelt one).
[[nodiscard]] std::string DidYouMean(std::string_view name, std::span<const std::string> candidates,
                                     std::string_view prefix = {});

}  // namespace game::app
