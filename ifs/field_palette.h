// The palette of a flame from the field: 256 colours that the orbits' colour coordinate looks up.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

struct fieldPalette {
    std::array<std::array<double, 3>, 256> colours{}; // red, green, blue in 0..1
    bool given = false;                               // no colours at all: the picture is background only
    bool linear = false;                              // palette_mode="linear": neighbours interpolated
};

// Where Debian's flam3 packages put the field's palette library.
extern const char* const paletteLibraryPath;

// The palette of a <flame>: its <color index rgb|rgba> entries (missing ones interpolated between the
// given neighbours, wrapping), a <palette count format> hex block (the field's own space-padded hex read
// as it was meant), an older <colors data> block, or palette="N" with hue from the library. A note for
// each thing changed or dropped.
fieldPalette readFieldPalette(const pugi::xml_node& flame, std::vector<std::string>& notes,
                              const std::string& library = paletteLibraryPath);

// The entries as a <palette count="256" format="RGB"> block: eight a line, two zero-padded hex digits a
// channel; paletteHexText is the block's text alone.
std::string paletteHexBlock(const fieldPalette& palette);
std::string paletteHexText(const fieldPalette& palette);

// The hex digits of a block read as entries of `digits` hex digits (6 for RGB, 8 for RGBA or the
// library's 00RRGGBB): each line's entries end at its last digit, and a space inside an entry is the
// zero the field's writer left out. False with a note when a line holds anything else.
bool readHexEntries(const std::string& text, int digits, std::vector<std::array<int, 4>>& entries,
                    std::string& problem);

// Hue (0..6), saturation and value of a colour of channels in 0..1, and back, as the field turns hues.
std::array<double, 3> rgbToHsv(const std::array<double, 3>& rgb);
std::array<double, 3> hsvToRgb(const std::array<double, 3>& hsv);
