// Names close to a misspelt one, for the linter's "did you mean" hints.
#pragma once
#include <string>
#include <vector>

// The candidate nearest to `name` by edits (insertions, deletions, substitutions, swaps of
// neighbours), when it is close enough to be a slip: at most 2 edits and fewer than a third
// of the name's length. "" when none is (or `name` itself is a candidate).
std::string nearestName(const std::string& name, const std::vector<std::string>& candidates);
