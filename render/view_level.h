// The view level: after the pyramid, a few more inverse passes into a texture aligned with the
// window's view, one texel a pixel (or 2 x 2). The whole-plane texture spreads a rim of its texels past
// the attractor's edges, which the tone shows grey; the view's texels are the pixels. A preimage that
// falls outside the view reads the whole-plane texture: the mass that reaches the view from outside.
// Maps without an inverse pass (all of them with perVertex) push forward meshes into the view, both
// from the view texture and from the whole-plane texture outside the view. An option for the classic
// storage; off, the window shows what it always did.
#pragma once
#include <GL/glew.h>
#include <string>

extern int viewLevel;       // texels a pixel along each side: 0 (off), 1 or 2
extern int viewLevelPasses; // the operator's passes into the view texture

// Why the view level cannot draw the current design ("" when it can): it needs the classic storage,
// and has no final transform.
std::string viewLevelRefusal();

struct viewLevelResult {
    GLuint texture = 0;   // 0: off or refused
    bool guarded = false; // the passes' mass grew past the guard: the texture is the plane's resampled
};

// The view level of the finished whole-plane texture through the camera as it is, for a width x
// height window. The guard: when the view's mass after the passes is not finite or more than twice
// what the whole-plane texture holds in the same view (a map that expands where the view ends), the
// picture is the whole-plane texture resampled into the view instead.
viewLevelResult renderViewLevel(GLuint whole, int width, int height);

// Shows it on the bound framebuffer (width x height) with the final output's tone, over the plane
// only: drawFinalOutput(whole) is drawn first, and the view texture over what it drew of the plane
// (where there is a depth buffer; without one, over the whole picture).
void drawViewLevel(GLuint whole, GLuint view, int width, int height);
