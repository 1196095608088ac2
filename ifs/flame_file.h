// Designs as flame files: the XML that the field's renderers share (<flames>, <flame>, <xform> with
// coefs and variations by name), with Quorrin's own settings in a <quorrin> child that other programs
// ignore. Reading is outside input: sizes are bounded, every number is checked, and what Quorrin cannot
// represent is dropped with one line each.
#pragma once
#include "ifs/design.h"
#include <string>
#include <vector>

// The flame XML of a design.
std::string flameXml(const design& d);

// The design as the field's flame, for drawing it in the field's colour and tone: false unless it has
// the field's look and its camera looks straight down (the field's views have no tilt).
bool asFieldFlame(const design& d, fieldFlame& flame);

struct flameRead {
    bool ok = false;
    std::string error;              // why nothing could be opened
    std::vector<std::string> notes; // one line for each thing dropped or changed
    design d;
    double brightness = 4, gamma = 4; // the field's tone, from a file without Quorrin's settings
};

// Reads flame XML, starting from defaults: what the file does not give stays as there. wanted names the
// <flame> to open when there are several (empty: the first).
flameRead readFlameText(const std::string& xml, const design& defaults, const std::string& wanted = "");
// The same from a file (refused above 64 MB, or when it is not a regular readable file).
flameRead readFlameFile(const std::string& path, const design& defaults, const std::string& wanted = "");

// The text of a flame file, read with the same bounds (a regular file of a sane size).
bool loadFlameXml(const std::string& path, std::string& text, std::string& error);

// Writes the design's flame file whole or not at all; false with the reason in error.
bool writeFlameFile(const std::string& path, const design& d, std::string& error);
