// Settings for a design from another program, which brings none of Quorrin's: the texture frame on the
// attractor, the iteration that conserves mass, and a tone that spans its densities.
#pragma once
#include <string>

// Fits the process-wide settings to xFormList, finalMap and the camera as they are, with the tone of
// the file's brightness and gamma, and says what it chose. Levels and iterations keep the start-up
// values, which converge for any contracting design.
std::string fitSettingsToDesign(double brightness, double gamma);

// A render (quorrin-render) is drawn once and answers no input, where the window must show an edit's
// picture within seconds: a design fitted as above is rendered renderFinerLevels finer at the top, its
// forward meshes within renderTriangleFactor times the window's triangle budget. On the 47 flames of
// bench/field_flames.sh that draw, all but three came nearer flam3-render or stayed, the least from
// 0.751 to 0.804 in rank (a random flame whose bright core, far below a pixel, its expanding maps draw
// out into rays), where the finer level alone or more triangles alone did not reach 0.8.
constexpr int renderFinerLevels = 1;
constexpr double renderTriangleFactor = 2;

// Raises the fitted lastLevel and the forward meshes' budget to a render's, and says what it chose: the
// window's levels where the finer one would not fit in the memory the machine has free.
std::string fitSettingsToRender();
