// "Save Image": the last level's texture as texNNN.ppm, and the picture as imageNNN.ppm and imageNNN.png
// (the PNG carrying the design), all three under one number. No earlier file is ever replaced: the
// number goes on from the highest any of the three names has in the working folder, and a name that
// another program takes meanwhile moves all three on to the next number.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

struct rgbPicture {
    std::vector<unsigned char> rgb; // bottom row first
    int width = 0, height = 0;
};

// The highest N of a file named stem N ending (one of endings) in folder ("" the working folder), 0
// when there is none.
int highestNumber(const std::string& folder, const char* stem, std::initializer_list<const char*> endings);

// The highest number of a texNNN.ppm, imageNNN.ppm or imageNNN.png in folder ("" the working folder),
// 0 when there is none.
int highestImageNumber(const std::string& folder = "");

// Writes the three files under the first free number from imageCounter (at least one above the
// highest in the folder) and leaves imageCounter after it. message names the files written, or says
// why some were not. False when a file could not be written.
bool saveImageFiles(const rgbPicture& texture, const rgbPicture& picture, std::string& message);
