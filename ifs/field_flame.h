// A flame as the field's files describe it, for drawing it as the field's renderers do: maps of a
// pre-affine, a weighted sum of variations and an optional post-affine, with colour, opacity and a row
// of xaos multipliers; a final transform that moves only the plotted point; and the picture's view.
#pragma once
#include "ifs/field_palette.h"
#include "ifs/field_variations.h"
#include <string>
#include <vector>

struct fieldMap {
    double weight = 0;
    double coefs[6] = {1, 0, 0, 1, 0, 0}; // x' = a x + c y + e, y' = b x + d y + f
    bool hasPost = false;
    double post[6] = {1, 0, 0, 1, 0, 0};
    std::vector<fieldTerm> terms;
    double color = 0, colorSpeed = 0.5, opacity = 1;
    std::vector<double> xaos; // multipliers of the next map's weight; missing ones are 1
};

// The picture: width x height pixels showing the plane about centre at scale * 2^zoom pixels a unit,
// turned by rotate degrees, with y pointing down the picture.
struct fieldView {
    int width = 100, height = 100;
    double centreX = 0, centreY = 0, scale = 50, zoom = 0, rotate = 0;
};

// How the field's renderers colour and tone a flame: its palette, tone, filters and quality.
struct fieldLook {
    double filter = 0.5; // the spatial filter's radius in pixels: a Gaussian of sigma filter / 2
    double brightness = 4, gamma = 4, gammaThreshold = 0.01;
    double vibrancy = 1, highlightPower = -1;
    double background[3] = {0, 0, 0}; // 0..1
    // Density estimation: a bucket of n hits spreads over a kernel of half width
    // max((radius + 1) / n^curve, minimum + 1) pixels; radius 0 turns it off.
    double estimatorRadius = 9, estimatorMinimum = 0, estimatorCurve = 0.4;
    double quality = 50; // samples a pixel the file asks for (quorrin-reference takes --spp)
    fieldPalette palette;
    // For Save: the picture's size the file gave (0 0: none), and the attributes of its <flame> that
    // Quorrin has no use for (supersample, temporal_samples, ...), as they were read.
    double size[2] = {0, 0};
    std::vector<std::pair<std::string, std::string>> otherAttributes;
};

struct fieldFlame : fieldLook {
    std::string name;
    std::vector<fieldMap> maps;
    bool hasFinal = false;
    fieldMap final;
    fieldView view;
};

struct fieldRead {
    bool ok = false;
    std::string error;              // why nothing was read
    std::vector<std::string> notes; // what was dropped
    fieldFlame flame;
};

namespace pugi {
class xml_node;
}
// One <xform> or <finalxform>; where starts each note of what was dropped.
fieldMap readFieldMap(const pugi::xml_node& x, const std::string& where, std::vector<std::string>& notes);

// The maps <symmetry kind="n"/> adds when a file is read (the field's generator writes both the element
// and the maps it made, and the field's renderer adds them again): for n > 1 the turns by 2 pi k / n,
// for n < 0 a mirror x -> -x and the turns of |n|; linear, weight 1, colour speed 0.
std::vector<fieldMap> symmetryMaps(int kind, std::vector<std::string>& notes);

// The look of a <flame> element, each value within the field's limits; notes for the palette's faults.
fieldLook readFieldLook(const pugi::xml_node& flame, std::vector<std::string>& notes);
// The look's numbers as the field's attributes of <flame>, with their defaults, in the order Save writes
// them (after the background); readFieldLook reads them, Save writes them back.
struct lookNumber {
    const char* attribute;
    double fieldLook::*value;
    double fallback;
};
extern const std::vector<lookNumber> lookNumbers;
bool sameLook(const fieldLook& a, const fieldLook& b);
// Brings every value into the field's limits (a gamma above 0, a vibrancy in 0..1, ...).
void limitLook(fieldLook& look);

// The flame named wanted ("" the first) among every <flame> of the text, at any depth.
fieldRead readFieldFlame(const std::string& xml, const std::string& wanted = "");

// One application of map m to p: pre-affine, the sum (pre_blur first), post-affine. The colour
// coordinate is not touched.
point2 applyFieldMap(const fieldMap& m, point2 p, fieldRandom& random);
