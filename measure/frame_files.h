// The numbered pictures of a sequence, and whether one is already done, so that a rerun (or a farm
// task run again) only draws the frames that are missing.
#pragma once
#include <string>

// path with the frame number, five digits, before its extension: out.png, 12 -> out00012.png.
std::string frameName(const std::string& path, int frame);

// Whether the picture at path is complete: a PNG that ends with its end chunk, or a whole reference PPM.
// Pictures are written atomically, so a partial one is never there under its name; this guards against
// anything else that left a file of that name.
bool frameIsComplete(const std::string& path);
