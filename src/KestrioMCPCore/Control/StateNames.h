#pragma once

#include <map>
#include <string>
#include <vector>

// The state words of a node ("disabled", "focused", "selected", …).
namespace kestrio::StateNames {

// From boolean accessibility attributes: each true one as its humanized word, AXEnabled false as
// "disabled", AXDisclosing never; sorted as plain text.
std::vector<std::string> render(const std::map<std::string, bool>& attributes);

} // namespace kestrio::StateNames
