/*
 * Reads a flame from XML text into plain records and applies its maps to points. readFieldFlame
 * parses the text, picks one flame element, and fills in its look, view, maps, symmetry maps and
 * final transform through the helpers above and below it. Bad values mostly do not stop the
 * reading: they are replaced or dropped, often with a note, while an error is kept for text that
 * yields no drawable flame. The table of look numbers drives both the reading of those attributes
 * and the choice of attributes kept aside untouched.
 */
#include "ifs/field_flame.h"
#include <pugixml.hpp>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Whole-text finite numbers, count of them; false for anything else.
bool parseDoubles(const char* text, double* out, int count) {
    // Numbers are parted by white space; a comma ends the parse as a failure. Values are stored as
    // they are read, so out may be partly overwritten when the result is false: "2x" with count 1
    // stores 2 and then fails on the x. Callers that go on using the target must reset it.
    const char* p = text;
    for (int i = 0; i < count; i++) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v)) return false;
        out[i] = v;
        p = end;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    return *p == 0;
}

// Every number of a list, as many as there are; false when one is not a finite number.
bool parseList(const char* text, std::vector<double>& out) {
    out.clear();
    for (const char* p = text;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
        // Reaching the end is success, so an empty text gives an empty list. On failure the
        // numbers read so far stay in out, and the caller clears them.
        if (!*p) return true;
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v)) return false;
        out.push_back(v);
        p = end;
    }
}

// A missing attribute reads as empty text in pugixml, which fails to parse, so absent and
// malformed values both end in the fallback without a note.
double number(const pugi::xml_node& n, const char* attribute, double fallback) {
    double v;
    return parseDoubles(n.attribute(attribute).value(), &v, 1) ? v : fallback;
}

// Attributes of a map that are not variations.
const std::set<std::string> mapAttributes = {
    "weight",           "color",          "symmetry", "color_speed", "coefs",     "post",
    "opacity",          "name",           "animate",  "chaos",       "var_color", "plotmode",
    "motion_frequency", "motion_function"};

// Thousands of maps or terms are no flame anyone draws; beyond these a file is cut, with a note.
constexpr size_t maxMaps = 256, maxTerms = 64;

const double identity[6] = {1, 0, 0, 1, 0, 0};

// Depth first, so flames come in document order and flames[0] is the first in the text. A flame
// element is not searched further, so one nested inside another is not listed.
void collectFlames(const pugi::xml_node& n, std::vector<pugi::xml_node>& flames) {
    for (pugi::xml_node c : n.children()) {
        if (std::strcmp(c.name(), "flame") == 0)
            flames.push_back(c);
        else
            collectFlames(c, flames);
    }
}

} // namespace

// Starts from the defaults of fieldMap and overwrites what the element gives. A faulty map is
// still returned, with weight 0 where its coefs are bad, so the maps keep the positions that xaos
// rows refer to.
fieldMap readFieldMap(const pugi::xml_node& x, const std::string& where, std::vector<std::string>& notes) {
    fieldMap m;
    m.weight = number(x, "weight", 0);
    if (!(m.weight >= 0)) m.weight = 0;
    if (x.attribute("coefs") && !parseDoubles(x.attribute("coefs").value(), m.coefs, 6)) {
        notes.push_back(where + "its coefs are not six finite numbers; the map draws nothing");
        m.weight = 0;
    }
    if (x.attribute("post")) {
        if (!parseDoubles(x.attribute("post").value(), m.post, 6)) {
            notes.push_back(where + "its post transform is not six finite numbers; it is dropped");
            // The failed parse may have stored some of the six numbers already, so the identity is
            // put back; hasPost then comes out false.
            std::copy_n(identity, 6, m.post);
        }
        // An identity post counts as none, which lets applyFieldMap pass a null pointer for it.
        m.hasPost = !std::equal(m.post, m.post + 6, identity);
    }
    m.color = std::clamp(number(x, "color", 0), 0.0, 1.0);
    // color_speed wins when both attributes are present, even if its value turns out to be
    // malformed.
    const char* speed = x.attribute("color_speed") ? "color_speed"
                        : x.attribute("symmetry")  ? "symmetry"
                                                   : nullptr;
    if (speed) {
        double v;
        if (!parseDoubles(x.attribute(speed).value(), &v, 1))
            notes.push_back(where + "its " + speed + " is not a finite number; colour speed 0.5 is used");
        else
            m.colorSpeed = speed[0] == 'c' ? v : (1 - v) / 2;
    }
    // Plot mode "off" overrides whatever opacity the map states.
    m.opacity = std::strcmp(x.attribute("plotmode").value(), "off") == 0 ? 0 : number(x, "opacity", 1);
    if (x.attribute("chaos") && !parseList(x.attribute("chaos").value(), m.xaos)) {
        notes.push_back(where + "its xaos row is not a list of numbers; it is dropped");
        m.xaos.clear();
    }
    // A negative multiplier would make a negative weight for the next map, so it becomes 0.
    for (double& c : m.xaos) c = std::max(c, 0.0);
    for (pugi::xml_attribute a : x.attributes()) {
        std::string name = a.name();
        if (mapAttributes.count(name)) continue;
        int v = findFieldVariation(name);
        if (v < 0) {
            // name_param: a parameter of a variation the map names (or of a known one it does not).
            bool parameter = false;
            // Names may hold several underscores, so each prefix is tried in turn: for a_b_c first
            // a, then a_b. One match is enough to pass over the attribute silently, since
            // parameters are read together with their variation below.
            for (size_t k = name.find('_'); k != std::string::npos && !parameter; k = name.find('_', k + 1))
                parameter =
                    x.attribute(name.substr(0, k).c_str()) || findFieldVariation(name.substr(0, k)) >= 0;
            if (!parameter)
                notes.push_back(where + "variation '" + name + "' is not one Quorrin has; it is dropped");
            continue;
        }
        fieldTerm t;
        t.variation = v;
        if (!parseDoubles(a.value(), &t.weight, 1)) {
            notes.push_back(where + "variation '" + name +
                            "' has a weight that is not a finite number; dropped");
            continue;
        }
        // A term of weight 0 adds nothing to the sum, so it is left out along with its parameters
        // and does not count towards maxTerms.
        if (t.weight == 0) continue;
        const fieldVariation& f = fieldVariations[size_t(v)];
        // Defaults go in first, so a parameter the file omits already has its value.
        t.params = f.defaults;
        for (size_t k = 0; k < f.params.size(); k++) {
            pugi::xml_attribute p = x.attribute((name + "_" + f.params[k]).c_str());
            if (p && !parseDoubles(p.value(), &t.params[k], 1)) {
                notes.push_back(where + "parameter '" + name + "_" + f.params[k] +
                                "' is not a finite number; " + "its default stays");
                // Needed because text such as "3x" has stored 3 before it is rejected.
                t.params[k] = f.defaults[k];
            }
        }
        if (m.terms.size() == maxTerms) {
            notes.push_back(where + "more than " + std::to_string(maxTerms) +
                            " variations; the rest are dropped");
            // Leaving the loop gives a single note for the cut; attributes after this one are not
            // looked at.
            break;
        }
        m.terms.push_back(t);
    }
    return m;
}

std::vector<fieldMap> symmetryMaps(int kind, std::vector<std::string>& notes) {
    std::vector<fieldMap> maps;
    // Tested before the sign is changed below, so the smallest int is never negated. Kinds 0 and 1
    // pass and add no maps.
    if (kind > 64 || kind < -64) {
        notes.push_back("symmetry kind " + std::to_string(kind) + " is beyond 64; it is dropped");
        return maps;
    }
    auto added = [&](double a, double b, double c, double d, double colour) {
        fieldMap m;
        m.weight = 1;
        m.coefs[0] = a;
        m.coefs[1] = b;
        m.coefs[2] = c;
        m.coefs[3] = d;
        m.color = colour;
        m.colorSpeed = 0;
        m.terms.push_back({findFieldVariation("linear"), 1, {}});
        maps.push_back(m);
    };
    int turns = kind < 0 ? -kind : kind;
    if (kind < 0) added(-1, 0, 0, 1, 1);
    for (int k = 1; k < turns; k++) {
        double angle = 2 * M_PI * k / turns;
        // In the coefs' order this is x' = cos x - sin y, y' = sin x + cos y. Colours spread
        // evenly over the turns: kind 4 gives 0, 0.5 and 1. With fewer than three turns the
        // divisor would be 0 for kind 2, so the colour is 0.
        added(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle),
              turns < 3 ? 0 : (k - 1.0) / (turns - 2.0));
    }
    return maps;
}

fieldRead readFieldFlame(const std::string& xml, const std::string& wanted) {
    fieldRead r;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        r.error = std::string("not an XML file (") + parsed.description() + ")";
        return r;
    }
    std::vector<pugi::xml_node> flames;
    collectFlames(doc, flames);
    if (flames.empty()) {
        r.error = "no <flame> element in it";
        return r;
    }
    pugi::xml_node flame = flames[0];
    if (!wanted.empty()) {
        // An empty node marks that no name has matched yet; among flames of the same name the
        // first one wins.
        flame = pugi::xml_node();
        for (const pugi::xml_node& f : flames)
            if (wanted == f.attribute("name").value()) {
                flame = f;
                break;
            }
        if (!flame) {
            r.error = "no flame named '" + wanted + "' in it";
            return r;
        }
    }
    fieldFlame& f = r.flame;
    f.name = flame.attribute("name").value();
    double size[2];
    // Bounds are checked before the casts to int, which cut fractions: 800.7 becomes 800. A size
    // out of bounds leaves the view at its default of 100 by 100.
    if (parseDoubles(flame.attribute("size").value(), size, 2) && size[0] >= 1 && size[1] >= 1 &&
        size[0] <= 65536 && size[1] <= 65536) {
        f.view.width = int(size[0]);
        f.view.height = int(size[1]);
    }
    double centre[2];
    if (parseDoubles(flame.attribute("center").value(), centre, 2)) {
        f.view.centreX = centre[0];
        f.view.centreY = centre[1];
    }
    // Assigns only the fieldLook part of the flame, so the name and the view already stored are
    // kept.
    static_cast<fieldLook&>(f) = readFieldLook(flame, r.notes);
    f.view.scale = number(flame, "scale", 50);
    f.view.zoom = number(flame, "zoom", 0);
    f.view.rotate = number(flame, "rotate", 0);
    // The scale is multiplied by 2^zoom, so both must be sensible together; if either is out of
    // range, both are reset.
    if (!(f.view.scale > 0) || !(std::fabs(f.view.zoom) < 100)) {
        r.notes.push_back("the view's scale or zoom is out of range; scale 50 and zoom 0 are used");
        f.view.scale = 50;
        f.view.zoom = 0;
    }
    int index = 0;
    for (pugi::xml_node x = flame.child("xform"); x; x = x.next_sibling("xform"), index++) {
        if (f.maps.size() == maxMaps) {
            r.notes.push_back("more than " + std::to_string(maxMaps) + " maps; the rest are dropped");
            break;
        }
        f.maps.push_back(readFieldMap(x, "map " + std::to_string(index) + ": ", r.notes));
    }
    if (pugi::xml_node sym = flame.child("symmetry")) {
        // These go after the file's own maps, so the indices used in the file's xaos rows do not
        // shift. They count towards maxMaps as well, and those beyond it are left out without a
        // note.
        std::vector<fieldMap> added = symmetryMaps(sym.attribute("kind").as_int(0), r.notes);
        for (const fieldMap& m : added)
            if (f.maps.size() < maxMaps) f.maps.push_back(m);
    }
    if (pugi::xml_node x = flame.child("finalxform")) {
        f.final = readFieldMap(x, "final transform: ", r.notes);
        f.hasFinal = true;
    }
    // The final transform is not counted, as it only moves plotted points. Symmetry maps have
    // weight 1, so they alone are enough to pass. On this error the flame is filled in but ok
    // stays false.
    double total = 0;
    for (const fieldMap& m : f.maps) total += m.weight;
    if (!(total > 0)) {
        r.error = "no map with a weight above 0 in it";
        return r;
    }
    r.ok = true;
    return r;
}

// Each number is tested for being finite first, because std::clamp lets a NaN through. Infinite or
// NaN values take the default, while finite ones move to the nearest bound: a brightness of -2
// becomes 0, a NaN becomes 4.
void limitLook(fieldLook& f) {
    f.filter = std::clamp(std::isfinite(f.filter) ? f.filter : 0.5, 0.0, 20.0);
    f.brightness = std::isfinite(f.brightness) ? std::max(f.brightness, 0.0) : 4;
    // Zero is excluded and there is no smallest allowed gamma to clamp to, so 0 and negative
    // values take the default too.
    if (!(f.gamma > 0) || !std::isfinite(f.gamma)) f.gamma = 4;
    f.gammaThreshold = std::isfinite(f.gammaThreshold) ? std::max(f.gammaThreshold, 0.0) : 0.01;
    f.vibrancy = std::clamp(std::isfinite(f.vibrancy) ? f.vibrancy : 1, 0.0, 1.0);
    if (!std::isfinite(f.highlightPower)) f.highlightPower = -1;
    for (double& b : f.background) b = std::clamp(std::isfinite(b) ? b : 0, 0.0, 1.0);
    f.estimatorRadius = std::clamp(std::isfinite(f.estimatorRadius) ? f.estimatorRadius : 9, 0.0, 100.0);
    f.estimatorMinimum = std::clamp(std::isfinite(f.estimatorMinimum) ? f.estimatorMinimum : 0, 0.0, 100.0);
    f.estimatorCurve = std::clamp(std::isfinite(f.estimatorCurve) ? f.estimatorCurve : 0.4, 0.0, 10.0);
    f.quality = std::clamp(std::isfinite(f.quality) ? f.quality : 50, 0.0, 1e9);
}

// A new row is read by readFieldLook and recognised by standsForLook without further work, but
// limitLook and sameLook name their fields one by one and need it added by hand.
const std::vector<lookNumber> lookNumbers = {{"brightness", &fieldLook::brightness, 4},
                                             {"gamma", &fieldLook::gamma, 4},
                                             {"gamma_threshold", &fieldLook::gammaThreshold, 0.01},
                                             {"vibrancy", &fieldLook::vibrancy, 1},
                                             {"highlight_power", &fieldLook::highlightPower, -1},
                                             {"filter", &fieldLook::filter, 0.5},
                                             {"estimator_radius", &fieldLook::estimatorRadius, 9},
                                             {"estimator_minimum", &fieldLook::estimatorMinimum, 0},
                                             {"estimator_curve", &fieldLook::estimatorCurve, 0.4},
                                             {"quality", &fieldLook::quality, 50}};

// Whether an attribute of <flame> is one the look's numbers, the background, the palette, the view or
// Save's writer stand for: every other one is kept as read. The palette's library number and hue are in
// the colours read, so they are not kept either.
static bool standsForLook(const char* name) {
    static const std::set<std::string> others = {"name",         "version", "size",   "center",
                                                 "scale",        "zoom",    "rotate", "background",
                                                 "palette_mode", "palette", "hue"};
    return others.count(name) ||
           std::any_of(lookNumbers.begin(), lookNumbers.end(),
                       [&](const lookNumber& n) { return std::strcmp(n.attribute, name) == 0; });
}

fieldLook readFieldLook(const pugi::xml_node& flame, std::vector<std::string>& notes) {
    fieldLook f;
    // n.value is a pointer to a member, so this writes the field of f that the row stands for.
    for (const lookNumber& n : lookNumbers) f.*n.value = number(flame, n.attribute, n.fallback);
    double background[3];
    // Parsed into a local array first, so a background with a bad third number leaves the default
    // black whole.
    if (parseDoubles(flame.attribute("background").value(), background, 3))
        for (int k = 0; k < 3; k++) f.background[k] = background[k];
    limitLook(f);
    f.palette = readFieldPalette(flame, notes);
    double size[2];
    if (parseDoubles(flame.attribute("size").value(), size, 2) && size[0] >= 1 && size[1] >= 1 &&
        size[0] <= 65536 && size[1] <= 65536) {
        // Kept apart from the view's size, which falls back to 100 by 100; here 0 0 records that
        // the file gave no usable size.
        f.size[0] = std::floor(size[0]);
        f.size[1] = std::floor(size[1]);
    }
    for (pugi::xml_attribute a : flame.attributes())
        if (!standsForLook(a.name())) f.otherAttributes.emplace_back(a.name(), a.value());
    return f;
}

// Compares exactly, and the kept attributes in their order too, so the same attributes in another
// order count as a different look.
bool sameLook(const fieldLook& a, const fieldLook& b) {
    return a.filter == b.filter && a.brightness == b.brightness && a.gamma == b.gamma &&
           a.gammaThreshold == b.gammaThreshold && a.vibrancy == b.vibrancy &&
           a.highlightPower == b.highlightPower && std::equal(a.background, a.background + 3, b.background) &&
           a.estimatorRadius == b.estimatorRadius && a.estimatorMinimum == b.estimatorMinimum &&
           a.estimatorCurve == b.estimatorCurve && a.quality == b.quality &&
           a.palette.colours == b.palette.colours && a.palette.given == b.palette.given &&
           a.palette.linear == b.palette.linear && a.size[0] == b.size[0] && a.size[1] == b.size[1] &&
           a.otherAttributes == b.otherAttributes;
}

// Weight, opacity, colour and xaos play no part here; a caller that needs them must handle them
// itself.
point2 applyFieldMap(const fieldMap& m, point2 p, fieldRandom& random) {
    return applyFieldTerms(m.terms, m.coefs, m.hasPost ? m.post : nullptr, p, random);
}
