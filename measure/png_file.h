// PNG pictures that carry their design: 8-bit (or 16-bit) RGB through libpng, with the flame XML in a text
// chunk as the field's renderers embed their genome.
#pragma once
#include <string>

// The text chunk's keyword for the design.
extern const char* const pngDesignKey;

// Writes rgb (width x height triples, bottom row first as GL reads) whole or not at all, with text under
// pngDesignKey when it is not empty; false with the reason in error. Given taken, only a free name is
// written (see writeAtomically).
// renderer, when not empty, goes into a text chunk under pngRendererKey: which renderer made the picture.
// With bits 16 the samples are two bytes each, the high byte first (PNG's own order).
bool writePng(const std::string& path, const unsigned char* rgb, int width, int height,
              const std::string& text, std::string& error, bool* taken = nullptr,
              const std::string& renderer = "", int bits = 8);
extern const char* const pngRendererKey;

// The design text of a PNG file: false with the reason in error when the file is not a PNG or has none.
bool readPngDesign(const std::string& path, std::string& text, std::string& error);

// Whether the file starts with the PNG signature (false when it cannot be read at all).
bool hasPngSignature(const std::string& path);
