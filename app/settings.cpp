#include "app/settings.h"
#include <cstring>

int presetIndex = 3;
int animate = 0;
int tuneRequested = 0;
int saveImage = 0;
int saveSnr = 1;
vec4 tune = {0.05f, 0.05f, 3.0f, 0.0f};
float bias = 0.0f;
float exposure = 1.8f;
float colorAmount = 0.5f;
vec4 texparams = {0.0f, 0.0f, 0.25f, 4.0f};
float initGrey = 1.0f;
float initSize = 2.0f;
int firstLevel = 5;
int lastLevel = 11;
int iterPerLevel = 3;
int perVertex = 0;
int vertexCount = 50;
int imageCounter = 1;

commandLine parseCommandLine(int argc, const char* const* argv) {
    commandLine c;
    int benchPosition = 1;
    if (argc > 1 && std::strcmp(argv[1], "-vertex") == 0) {
        c.vertex = true;
        benchPosition = 2;
    }
    c.bench = argc > benchPosition && std::strcmp(argv[benchPosition], "-bench") == 0;
    return c;
}
