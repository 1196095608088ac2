#include "app/panel.h"

void refreshPanel() {}
