#pragma once
// Reading back the pages the report writes, as far as the tests need: which tags they hold.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Every tag of a page in order, with the names of its attributes: "<a href title", "</a>". Text that had
// become markup would add tags or attributes.
std::vector<std::string> tags_of(std::string_view html);
