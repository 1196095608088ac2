// Designs as flame files: the XML that the field's renderers share (<flames>, <flame>, <xform> with
// coefs and variations by name), with Quorrin's own settings in a <quorrin> child that other programs
// ignore. Reading is outside input: sizes are bounded, every number is checked, and what Quorrin cannot
// represent is dropped with one line each.
#pragma once
#include "app/camera.h"
#include "ifs/xform.h"
#include <string>
#include <vector>

// Everything that makes the picture on screen: the maps and the rendering settings and camera.
struct design {
    std::string name;
    std::vector<xForm> maps;
    bool hasSettings = true; // false for a file without Quorrin's settings: the current ones stay
    vec4 tune;
    float bias = 0, exposure = 0, colorAmount = 0;
    vec4 texparams;
    float initGrey = 0, initSize = 0;
    int firstLevel = 0, lastLevel = 0, iterPerLevel = 0, perVertex = 0, vertexCount = 0;
    bool hasCamera = true; // false when the file gave no view at all
    vec3 cameraPos;
    orientation cameraOrient, viewOrient;
};

// The design on screen now: xFormList, the settings and the camera.
design currentDesign();
// Makes it the one on screen: the settings and camera (when the design has them) and the maps
// returned, for the caller to put into the panel.
std::vector<xForm> applyDesign(const design& d);

// The flame XML of a design.
std::string flameXml(const design& d);

struct flameRead {
    bool ok = false;
    std::string error;              // why nothing could be opened
    std::vector<std::string> notes; // one line for each thing dropped or changed
    design d;
};

// Reads flame XML; wanted names the <flame> to open when there are several (empty: the first).
flameRead readFlameText(const std::string& xml, const std::string& wanted = "");
// The same from a file (refused above 64 MB, or when it is not a regular readable file).
flameRead readFlameFile(const std::string& path, const std::string& wanted = "");

// Writes the design's flame file whole or not at all; false with the reason in error.
bool writeFlameFile(const std::string& path, const design& d, std::string& error);
