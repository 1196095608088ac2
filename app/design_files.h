// Opening and saving designs from the program: flame files, and the PNG pictures that carry one.
#pragma once
#include "ifs/flame_file.h"
#include <string>
#include <vector>

// Reads a design from a flame file or from a PNG that carries one, starting from defaults; wanted
// names one of several flames.
flameRead readDesign(const std::string& path, const design& defaults, const std::string& wanted = "");
// The design's text of such a file: a PNG's design chunk, or the flame XML itself.
bool readDesignText(const std::string& path, std::string& text, std::string& error);

// Opens a .flame file or a PNG with a design and makes it the one on screen, printing a line for each
// thing it drops. On failure nothing changes. message is the panel's one-line account either way.
bool openDesign(const std::string& path, std::string& message);

// Saves the design on screen as a flame file.
bool saveDesign(const std::string& path, std::string& message);

// The file the design on screen was last opened from or saved to; "" for none.
extern std::string designPath;

// The panel's Save: saveDesign, except that a file which exists and is not designPath is replaced only
// by a second press for the same path; the first says so in message and writes nothing.
bool saveDesignChecked(const std::string& path, std::string& message);
