// Lines for the person at the console. Everything goes to standard output; error lines go to standard
// error as well, unless both are the same file (a terminal), where they would show twice.
#pragma once

[[gnu::format(printf, 1, 2)]] void errorLine(const char* format, ...);
