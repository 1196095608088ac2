/*
 * Keeps the history as whole snapshots instead of changes. noteEdits compares the present state
 * with recorded, the last finished one, and puts recorded on the undo stack when they differ. Undo
 * and redo exchange recorded for the top of a stack and write that state back to the globals.
 */
#include "app/undo.h"
#include "app/frame_loop.h"
#include "app/panel.h"
#include "app/settings.h"
#include "app/tuning_run.h"
#include "ifs/design.h"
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
    return a.preset == b.preset &&
           std::equal(a.slots.begin(), a.slots.end(), b.slots.begin(), b.slots.end(), identicalMaps) &&
           sameSettings(a.settings.settings, b.settings.settings, false) &&
           a.settings.hasLook == b.settings.hasLook && sameLook(a.settings.look, b.settings.look);
}

std::deque<editState> undoStack, redoStack;
editState recorded;
bool haveRecorded = false;

void restore(const editState& e) {
    presetIndex = e.preset;
    markPresetServed(); // the slots below are the state, not the preset's own maps
    applyDesign(e.settings);
    std::copy(e.slots.begin(), e.slots.end(), panelMaps);
    // Without this the next noteEdits would take the restored state for a new edit and clear the
    // redo stack.
    recorded = e;
    refreshPanel();
    redrawMain();
}

} // namespace

void noteEdits(bool controlActive) {
    // A skipped call leaves recorded alone, so a drag from 1.0 through 1.4 to 2.0 becomes one step
    // that undoes to 1.0.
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

// Restores the newest state of one stack, keeping the state it replaces on the other.
static bool stepTo(std::deque<editState>& from, std::deque<editState>& to) {
    if (from.empty()) return false;
    to.push_back(recorded);
    editState e = from.back();
    from.pop_back();
    restore(e);
    return true;
}

bool undoEdit() {
    // An edit not yet noted becomes a step first, so that this undo takes back that edit and not
    // the one before.
    noteEdits(false);
    return stepTo(undoStack, redoStack);
}

bool redoEdit() { return stepTo(redoStack, undoStack); }
