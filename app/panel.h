// The control panel on the left of the window.
#pragma once

// Shows every bound variable's current value again, after code other than the panel wrote some.
void refreshPanel();
