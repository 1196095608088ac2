#pragma once
#include <string>

// The text with every occurrence of pattern replaced; replacements are never searched again.
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
