// A sequence: the field's generator writes an animation as one file with a <flame> per frame.
#pragma once
#include <string>
#include <vector>

// Each <flame> of the text, at any depth and in document order, as a text of its own; empty when the
// text is not XML or has none.
std::vector<std::string> splitFlames(const std::string& xml);
