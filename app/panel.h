// The control panel: a Dear ImGui subwindow on the left of the main window, every control bound to a
// setting or a map slot and written in place.
#pragma once

constexpr int panelWidth = 270;

// Creates the panel as a subwindow of the main window and makes the main window current again.
void createPanel(int mainWindow);

// Shows every bound variable's current value again, after code other than the panel wrote some.
void refreshPanel();

// Hides the panel, or shows it again ("h" over the picture, or the panel's button).
void togglePanel();

// Asks for a frame of the main window, from whichever window is current.
void redrawMain();
// The panel's status line, under the design file's controls: what was last opened or saved, or why it
// was not.
#include <string>
extern std::string panelStatus;

// Whether a panel control is being dragged or typed into: its edit is not finished.
bool panelBusy();
