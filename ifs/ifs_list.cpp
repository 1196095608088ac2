/*
 * Holds the map lists as globals and copies between a vector and the fixed panel slots.
 */
#include "ifs/ifs_list.h"
#include "app/settings.h"

std::vector<xForm> xFormList;
xForm panelMaps[panelMapCount];
bool hasFinalMap = false;
xForm finalMap("final");

std::vector<xForm> listFromPanel() {
    std::vector<xForm> list;
    for (const xForm& slot : panelMaps) {
        // Negated so that a NaN weight ends the list too.
        if (!(slot.weight > 0.0f)) break;
        list.push_back(slot);
    }
    return list;
}

void copyListToPanel(const std::vector<xForm>& list) {
    for (int k = 0; k < panelMapCount; k++)
        panelMaps[k] = k < int(list.size()) ? list[k] : xForm(std::to_string(k));
    panelNeedsRefresh = true;
}
