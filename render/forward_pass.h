// One map pushed forward: a mesh over the source texture moved vertex by vertex through the map, each
// triangle carrying the texels it covers, added into the target.
#pragma once
#include "ifs/vectors.h"
#include <string>
#include <vector>

void renderForwardMap(int i);
// The final map (ifs_list.h) pushed forward the same way, with colour 1.
void renderFinalMap();

class xForm;
// The vertex shader that moves the mesh through map m, as written for the classic iteration.
std::string forwardVertexText(const xForm& m);

// Finds the cells of the bound source that hold density, so that the forward maps drawn next from the
// same source draw only those (exactly the same picture: the others add zero). Without it, or when
// every cell is occupied, the whole mesh is drawn.
void prepareForwardMaps();
// The cells left out so far, counted once per iteration (not per map).
extern unsigned long long forwardCellsSkipped;

// The N x N cell mesh as one triangle strip: rows joined by doubled first and last vertices.
std::vector<vec2> forwardMesh(int n);
// The triangles of the cells marked in cells (n x n, row by row) as indices into that strip, in the
// vertex order the strip gives them.
std::vector<unsigned> stripTriangles(int n, const std::vector<unsigned char>& cells);

// Whether cell (j, k) of the side x side mesh (row k from texture coordinate 0) maps to about the patch
// its centre's area factor predicts, without a fold: false when a fold or a singularity of the map
// runs through it, or its image is not finite.
bool cellImageIsSound(const xForm& m, int side, int j, int k);

// Per list position, for a field's map in the conserving iteration: the share of the cells holding
// density at the last level that its forward mesh could not draw soundly as triangles (it moves their
// mass as points), the most of its realisations. Set by the frame's last level; 0 where not measured.
extern std::vector<double> leftOutOf;
// A note for each map (and the final transform) that moved more than 5 % of them as points.
std::vector<std::string> leftOutNotes();

// The forward program of a field's map in the conserving iteration, and the one of its lost mass; the
// fragments mix the channels by the map's colour update only with the field's colour in the texture.
std::string fieldForwardVertexText(const xForm& m);
std::string fieldForwardFragmentText(const xForm& m, bool colour);
std::string fieldPointVertexText(const xForm& m);
std::string fieldPointFragmentText(bool colour);
// Whether m's forward mesh draws with those programs, whose triangles read the source's mipmaps (bound
// by the caller); the classic meshes read level 0.
bool readsThroughMipmaps(const xForm& m);

// Tiny triangles cost llvmpipe about a microsecond each, so a frame draws at most this many: at the
// panel's 2000 vertices a frame once took five minutes. Below it, vertexCount is used as it is.
constexpr double maxForwardTrianglesPerFrame = 2e6;
// The budget a frame draws within: maxForwardTrianglesPerFrame in the window; a batch renderer, which
// need not answer input, may allow more.
extern double forwardTriangleBudget;

// The mesh side the top level of a frame uses: vertexCount, or less when the frame's forward maps and
// iterations would draw more triangles than forwardTriangleBudget. With the field's maps in the
// list, lower levels use a share of it and no more cells than texels (but always up to 64 a side).
int forwardMeshSide();
// The same at level k.
int forwardMeshSide(int level);
