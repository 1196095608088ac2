#include "app/undo.h"
#include "app/frame_loop.h"
#include "app/panel.h"
#include "app/settings.h"
#include "app/tuning_run.h"
#include "ifs/flame_file.h"
#include "ifs/ifs_list.h"
#include <algorithm>
#include <deque>
#include <vector>

namespace {

constexpr size_t historyLength = 200;

struct editState {
    int preset = 0;
    design settings; // the rendering settings; its maps and camera are not used
    std::vector<xForm> slots;
};

editState capture() {
    editState e;
    e.preset = presetIndex;
    e.settings = currentDesign();
    e.settings.maps.clear();
    e.settings.hasCamera = false;
    e.slots.assign(panelMaps, panelMaps + panelMapCount);
    return e;
}

bool same(const editState& a, const editState& b) {
    const design &s = a.settings, &t = b.settings;
    return a.preset == b.preset &&
           std::equal(a.slots.begin(), a.slots.end(), b.slots.begin(), b.slots.end(), identicalMaps) &&
           s.tune.x == t.tune.x && s.tune.y == t.tune.y && s.tune.z == t.tune.z && s.tune.w == t.tune.w &&
           s.bias == t.bias && s.exposure == t.exposure && s.colorAmount == t.colorAmount &&
           s.texparams.x == t.texparams.x && s.texparams.y == t.texparams.y &&
           s.texparams.z == t.texparams.z && s.initGrey == t.initGrey && s.initSize == t.initSize &&
           s.firstLevel == t.firstLevel && s.lastLevel == t.lastLevel && s.iterPerLevel == t.iterPerLevel &&
           s.perVertex == t.perVertex && s.vertexCount == t.vertexCount;
}

std::deque<editState> undoStack, redoStack;
editState recorded;
bool haveRecorded = false;

void restore(const editState& e) {
    presetIndex = e.preset;
    markPresetServed(); // the slots below are the state, not the preset's own maps
    applyDesign(e.settings);
    std::copy(e.slots.begin(), e.slots.end(), panelMaps);
    recorded = e;
    refreshPanel();
    redrawMain();
}

} // namespace

void noteEdits(bool controlActive) {
    if (controlActive || presetPending() || tuningState().running || animate) return;
    editState now = capture();
    if (!haveRecorded) {
        recorded = now;
        haveRecorded = true;
        return;
    }
    if (same(now, recorded)) return;
    undoStack.push_back(recorded);
    if (undoStack.size() > historyLength) undoStack.pop_front();
    redoStack.clear();
    recorded = now;
}

bool undoEdit() {
    noteEdits(false);
    if (undoStack.empty()) return false;
    redoStack.push_back(recorded);
    editState e = undoStack.back();
    undoStack.pop_back();
    restore(e);
    return true;
}

bool redoEdit() {
    if (redoStack.empty()) return false;
    undoStack.push_back(recorded);
    editState e = redoStack.back();
    redoStack.pop_back();
    restore(e);
    return true;
}
