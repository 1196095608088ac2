// Undo and redo of the edits of the settings and the maps: one step per finished edit (a whole drag, a
// typed value, a preset switch, a finished tuning run, an opened design), a bounded history.
#pragma once

// Looks for a finished edit: called after every frame and every panel frame; while a control is still
// held or typed into, or a preset or a tuning run is on its way, it waits.
void noteEdits(bool controlActive);

// Puts back the state before the last step (undo) or after the last undone one (redo); false when
// there is none.
bool undoEdit();
bool redoEdit();
