// A GL context without a window or an X display: EGL on Mesa's surfaceless platform. Everything is drawn
// into framebuffer objects.
#pragma once
#include <string>

// Creates the context, makes it current and loads the GL entry points; false with the reason.
bool openHeadlessContext(std::string& error);
