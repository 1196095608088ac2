// The rendered IFS, the ten map slots the panel edits, and the moves between them.
#pragma once
#include "ifs/xform.h"
#include <vector>

constexpr int panelMapCount = 10;

extern std::vector<xForm> xFormList;
extern xForm panelMaps[panelMapCount];
// The field's final transform, when the design has one: applied once to the converged density.
extern bool hasFinalMap;
extern xForm finalMap;

// The slots in order while their weight is above 0; the first other slot ends the list.
std::vector<xForm> listFromPanel();
// Writes the list into the slots (the rest become default maps named by their slot) and asks for the
// panel to show every bound variable again.
void copyListToPanel(const std::vector<xForm>& list);
