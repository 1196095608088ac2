#pragma once
#include "ifs/xform.h"
#include <vector>

constexpr int presetCount = 7;

// The maps of preset presetIndex; also writes that preset's rendering settings.
std::vector<xForm> buildPreset();
