#include "ifs/flame_file.h"
#include "ifs/field_flame.h"
#include "ifs/ifs_list.h"
#include "measure/atomic_file.h"
#include <pugixml.hpp>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Quorrin's window at start-up: the eye 2 units above the plane z = 0.5 with a 90 degree vertical field
// of view shows 4 plane units over its 800 rows; world (x, y) shows plane point (x, -y), so plane y runs
// down the picture as it does in the field's renderers.
constexpr int viewWidth = 1000, viewHeight = 800;
constexpr double planeZ = 0.5;
constexpr size_t maxFlameBytes = 64u << 20;

// A value from the file as a note shows it: control characters escaped (a name must not drive the
// terminal), and cut after 40 characters.
std::string shown(const char* value) {
    std::string s;
    size_t n = 0;
    for (const char* c = value; *c; c++, n++) {
        if (n == 40) return s + "... (" + std::to_string(std::strlen(value)) + " characters)";
        unsigned char u = *c;
        if (u < 32 || u == 127) {
            char e[8];
            std::snprintf(e, sizeof e, "\\x%02x", u);
            s += e;
        } else {
            s += *c;
        }
    }
    return s;
}

// Notes past this many are counted, not listed: a file of a million unknown attributes is one line.
constexpr size_t maxNotes = 30;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v + 0.0); // nine digits give a float back exactly; no "-0"
    return text;
}

std::string numbers(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) s += (s.empty() ? "" : " ") + number(v);
    return s;
}

// Whole-text numbers only, finite as floats (subnormal ones included); false for anything else.
bool parseNumbers(const char* text, float* out, int count) {
    // Halfway between the largest float and the next power of two: what lies below rounds to a finite
    // float, so every finite float written with nine digits reads back.
    constexpr double floatOverflow = 3.4028235677973366e38;
    const char* p = text;
    for (int i = 0; i < count; i++) {
        char* end = nullptr;
        double v = std::strtod(p, &end); // an underflow gives the nearest subnormal or zero, as wanted
        if (end == p || !(std::fabs(v) < floatOverflow)) return false;
        out[i] = std::fabs(v) > FLT_MAX ? std::copysign(FLT_MAX, float(v > 0 ? 1 : -1)) : float(v);
        p = end;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    return *p == 0;
}

bool parseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || errno || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

int variationByName(const std::string& name) {
    for (int i = 0; i < variationCount; i++)
        if (variationTable[i]->getName() == name) return i;
    return -1;
}

// Attributes of <xform> that are not variations (those with an underscore are parameters).
const std::set<std::string> xformAttributes = {"weight", "color",     "symmetry", "coefs",
                                               "post",   "opacity",   "name",     "animate",
                                               "chaos",  "var_color", "plotmode"};

std::string vec3Text(vec3 v) { return numbers({v.x, v.y, v.z}); }
std::string orientationText(const orientation& o) {
    return numbers({o.X.x, o.X.y, o.X.z, o.Y.x, o.Y.y, o.Y.z, o.Z.x, o.Z.y, o.Z.z});
}

// A map as the field's files mean it (the sum of its variations, its post transform, colour, opacity
// and xaos row), or nothing with a note when none of its variations is known. From another program's
// file, a map of one of Quorrin's own variations alone (one that draws no random numbers, where
// Quorrin's form is the field's) is made Quorrin's own map, so that it keeps the per-pixel pass.
// The field's map f as a map of the design, with the weight and coefs the design's reader checked.
xForm designMap(const fieldMap& f, const std::string& where, const std::string& name, float weight,
                const float coefs[6], bool mayBeClassic, std::vector<std::string>& notes) {
    xForm m = makeMap(name, weight, {coefs[0], coefs[1]}, {coefs[2], coefs[3]}, {coefs[4], coefs[5]}, 1,
                      linearVariation);
    const fieldVariation& first = fieldVariations[size_t(f.terms[0].variation)];
    int classic = variationByName(first.name);
    if (mayBeClassic && f.terms.size() == 1 && !f.hasPost && first.draws == 0 && classic >= 0) {
        m.variationIndex = classic;
        m.wvar = float(f.terms[0].weight);
    } else {
        m.terms = f.terms;
        m.hasPost = f.hasPost;
        for (int k = 0; k < 6; k++) m.post[size_t(k)] = float(f.post[k]);
    }
    m.color = float(f.color);
    m.colorSpeed = float(f.colorSpeed);
    m.opacity = float(f.opacity);
    m.xaos.assign(f.xaos.begin(), f.xaos.end());
    if (std::any_of(m.xaos.begin(), m.xaos.end(), [](float c) { return c != 1; }))
        notes.push_back(where + "its xaos row is kept for the file; the texture iteration draws without it");
    return m;
}

std::optional<xForm> readFieldXForm(const pugi::xml_node& x, const std::string& where,
                                    const std::string& name, float weight, const float coefs[6],
                                    bool mayBeClassic, std::vector<std::string>& notes) {
    fieldMap f = readFieldMap(x, where, notes);
    if (f.terms.empty()) {
        notes.push_back(where + "no variation Quorrin has; the map is dropped");
        return std::nullopt;
    }
    return designMap(f, where, name, weight, coefs, mayBeClassic, notes);
}

void readMaps(const pugi::xml_node& flame, flameRead& r) {
    bool ours = flame.child("quorrin"); // Quorrin writes a white palette for other renderers only
    bool look = ours && flame.child("quorrin").attribute("fieldlook").as_int(0) == 1;
    // The maps of Quorrin's own file that are the field's maps.
    std::set<int> fieldMaps;
    if (ours) {
        std::istringstream list(flame.child("quorrin").attribute("fieldmaps").value());
        for (int k; list >> k;) fieldMaps.insert(k);
    }
    int index = 0;
    for (pugi::xml_node x = flame.child("xform"); x; x = x.next_sibling("xform"), index++) {
        std::string where = "map " + std::to_string(index) + ": ";
        float weight = 0, coefs[6];
        if (!parseNumbers(x.attribute("weight").value(), &weight, 1) || !(weight > 0)) {
            r.notes.push_back(where + "its weight '" + shown(x.attribute("weight").value()) +
                              "' is not a positive number; the map is dropped");
            continue;
        }
        if (!parseNumbers(x.attribute("coefs").value(), coefs, 6)) {
            r.notes.push_back(where + "its coefs '" + shown(x.attribute("coefs").value()) +
                              "' are not six finite numbers; the map is dropped");
            continue;
        }
        if (r.d.maps.size() == size_t(panelMapCount)) {
            r.notes.push_back(where + "beyond the " + std::to_string(panelMapCount) +
                              " maps Quorrin has; it and any later ones are dropped");
            break;
        }
        if (!ours || fieldMaps.count(index)) {
            std::optional<xForm> m =
                readFieldXForm(x, where, std::to_string(r.d.maps.size()), weight, coefs, !ours, r.notes);
            if (m) r.d.maps.push_back(*m);
            continue;
        }
        if (pugi::xml_attribute post = x.attribute("post")) {
            float p[6];
            bool identity = parseNumbers(post.value(), p, 6) && p[0] == 1 && p[1] == 0 && p[2] == 0 &&
                            p[3] == 1 && p[4] == 0 && p[5] == 0;
            if (!identity) r.notes.push_back(where + "its post transform is dropped (Quorrin has none)");
        }
        int chosen = -1;
        float chosenWeight = 0;
        std::vector<std::string> known;
        for (pugi::xml_attribute a : x.attributes()) {
            std::string name = a.name();
            if (xformAttributes.count(name) || name.find('_') != std::string::npos) continue;
            float w = 0;
            if (!parseNumbers(a.value(), &w, 1)) {
                r.notes.push_back(where + "variation '" + shown(name.c_str()) + "' has the weight '" +
                                  shown(a.value()) + "', not a finite number; it is dropped");
                continue;
            }
            if (w == 0) continue;
            int v = variationByName(name);
            if (v < 0) {
                r.notes.push_back(where + "variation '" + shown(name.c_str()) +
                                  "' is not one Quorrin has; it is dropped");
                continue;
            }
            known.push_back(name);
            if (chosen < 0 || std::fabs(w) > std::fabs(chosenWeight)) {
                chosen = v;
                chosenWeight = w;
            }
        }
        if (chosen < 0) {
            r.notes.push_back(where + "no variation Quorrin has; the map is dropped");
            continue;
        }
        if (known.size() > 1) {
            std::string list;
            for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
            r.notes.push_back(where + "has " + std::to_string(known.size()) + " variations (" + list +
                              "); Quorrin draws one per map and keeps " + variationTable[chosen]->getName());
        }
        xForm m = makeMap(std::to_string(r.d.maps.size()), weight, {coefs[0], coefs[1]}, {coefs[2], coefs[3]},
                          {coefs[4], coefs[5]}, chosenWeight, *variationTable[chosen]);
        if (look) { // the field's colour it was saved with
            std::vector<std::string> unused;
            fieldMap f = readFieldMap(x, where, unused);
            m.color = float(f.color);
            m.colorSpeed = float(f.colorSpeed);
            m.opacity = float(f.opacity);
            m.xaos.assign(f.xaos.begin(), f.xaos.end());
        }
        r.d.maps.push_back(m);
    }
    if (pugi::xml_node sym = flame.child("symmetry"); sym && !ours)
        for (const fieldMap& f : symmetryMaps(sym.attribute("kind").as_int(0), r.notes)) {
            if (r.d.maps.size() == size_t(panelMapCount)) {
                r.notes.push_back("the symmetry's maps beyond the " + std::to_string(panelMapCount) +
                                  " maps Quorrin has are dropped");
                break;
            }
            const float coefs[6] = {
                float(f.coefs[0]), float(f.coefs[1]), float(f.coefs[2]), float(f.coefs[3]), 0, 0};
            r.d.maps.push_back(designMap(f, "symmetry: ", std::to_string(r.d.maps.size()), float(f.weight),
                                         coefs, true, r.notes));
        }
    if (pugi::xml_node x = flame.child("finalxform")) {
        float coefs[6] = {1, 0, 0, 1, 0, 0};
        if (x.attribute("coefs") && !parseNumbers(x.attribute("coefs").value(), coefs, 6)) {
            r.notes.push_back("final transform: its coefs '" + shown(x.attribute("coefs").value()) +
                              "' are not six finite numbers; it is dropped");
        } else if (std::optional<xForm> m =
                       readFieldXForm(x, "final transform: ", "final", 1, coefs, false, r.notes)) {
            r.d.hasFinal = true;
            r.d.finalMap = *m;
        }
    }
}

// The rows that share an attribute, in component order.
std::vector<const settingRow*> rowsOf(const char* attribute) {
    std::vector<const settingRow*> rows;
    for (const settingRow& row : settingRows)
        if (std::strcmp(row.attribute, attribute) == 0) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [](const settingRow* a, const settingRow* b) { return a->component < b->component; });
    return rows;
}

// The attributes in the order of their first row.
std::vector<const char*> settingAttributes() {
    std::vector<const char*> names;
    for (const settingRow& row : settingRows)
        if (std::none_of(names.begin(), names.end(),
                         [&](const char* n) { return !std::strcmp(n, row.attribute); }))
            names.push_back(row.attribute);
    return names;
}

// Quorrin's own settings; a value that is missing or out of range keeps the one given, with a note.
void readSettings(const pugi::xml_node& q, const renderSettings& given, flameRead& r) {
    renderSettings& s = r.d.settings;
    for (const char* name : settingAttributes()) {
        std::vector<const settingRow*> rows = rowsOf(name);
        pugi::xml_attribute a = q.attribute(name);
        if (!a && rows[0]->optional) continue;
        bool valid = bool(a);
        if (rows[0]->real) {
            float v[4];
            valid = valid && parseNumbers(a.value(), v, int(rows.size()));
            for (size_t i = 0; valid && i < rows.size(); i++) *rows[i]->real(s) = v[i];
        } else {
            valid = valid && parseInt(a.value(), rows[0]->lo, rows[0]->hi, *rows[0]->whole(s));
        }
        if (!valid)
            r.notes.push_back(std::string("Quorrin setting '") + name + "' is " +
                              (a ? "not valid" : "missing") + "; the current value stays");
    }
    if (!(s.texparams.z != 0)) s.texparams.z = given.texparams.z;
}

// Quorrin's camera pose; a part missing or not valid keeps the one given, with a note.
void readCamera(const pugi::xml_node& q, flameRead& r) {
    cameraPose& c = r.d.camera;
    struct {
        const char* name;
        float* out;
        int count;
    } parts[] = {{"camera", &c.position.x, 3}, {"target", &c.target.X.x, 9}, {"view", &c.view.X.x, 9}};
    for (auto& p : parts) {
        pugi::xml_attribute a = q.attribute(p.name);
        float v[9];
        if (a && parseNumbers(a.value(), v, p.count)) {
            std::copy(v, v + p.count, p.out);
            continue;
        }
        r.notes.push_back(std::string("Quorrin setting '") + p.name + "' is " +
                          (a ? "not valid" : "missing") + "; the current value stays");
    }
}

// Another program's view: the camera straight above the centre, at the height that shows as many
// plane units over the window's rows as the file's scale shows over its own.
void readView(const pugi::xml_node& flame, flameRead& r) {
    float size[2], centre[2] = {0, 0}, scale = 0, rotate = 0;
    bool haveSize = parseNumbers(flame.attribute("size").value(), size, 2) && size[1] > 0;
    bool haveScale = parseNumbers(flame.attribute("scale").value(), &scale, 1) && scale > 0;
    if (flame.attribute("center") && !parseNumbers(flame.attribute("center").value(), centre, 2))
        centre[0] = centre[1] = 0;
    if (!haveSize || !haveScale) {
        r.d.hasCamera = false;
        r.notes.push_back("the view (size, scale) is missing or not valid; the camera stays");
        return;
    }
    if (!parseNumbers(flame.attribute("rotate").value(), &rotate, 1)) rotate = 0;
    float zoom = 0; // the field's effective scale is scale 2^zoom
    if (!parseNumbers(flame.attribute("zoom").value(), &zoom, 1) || !(std::fabs(zoom) < 100)) zoom = 0;
    double height = size[1] / (scale * std::exp2(double(zoom))) / 2; // half the plane units the rows show
    if (!(std::fabs(planeZ + height) <= FLT_MAX)) {
        r.d.hasCamera = false;
        r.notes.push_back("the view (size, scale) puts the camera beyond any distance; the camera stays");
        return;
    }
    // Turned by rotate degrees, clockwise on screen for a positive angle, as the field turns its points.
    double a = rotate * M_PI / 180;
    float c = float(std::cos(a)), s = float(std::sin(a));
    orientation down = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    r.d.camera = {{centre[0], -centre[1], float(planeZ + height)}, down, down};
}

// The field's colour of a map: its colour coordinate and speed, opacity and xaos row.
void writeColour(pugi::xml_node x, const xForm& m) {
    x.append_attribute("color") = number(m.color).c_str();
    x.append_attribute("color_speed") = number(m.colorSpeed).c_str();
    if (m.opacity != 1) x.append_attribute("opacity") = number(m.opacity).c_str();
    if (!m.xaos.empty()) {
        std::string row;
        for (float c : m.xaos) row += (row.empty() ? "" : " ") + number(c);
        x.append_attribute("chaos") = row.c_str();
    }
}

// A map's coefs and variations; the field's maps also their parameters, post transform and colour,
// Quorrin's maps their colour in a design with the field's look.
void writeMap(pugi::xml_node x, const xForm& m, bool look) {
    x.append_attribute("coefs") = numbers({m.X.x, m.X.y, m.Y.x, m.Y.y, m.O.x, m.O.y}).c_str();
    if (!m.isFieldMap()) {
        x.append_attribute(m.selected().getName().c_str()) = number(m.wvar).c_str();
        if (look) writeColour(x, m);
        return;
    }
    // A variation named twice in a sum is written once, with the weights added (as the field's
    // renderers read a repeated attribute, only one would count).
    std::vector<fieldTerm> merged;
    for (const fieldTerm& t : m.terms) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const fieldTerm& u) { return u.variation == t.variation; });
        if (same == merged.end())
            merged.push_back(t);
        else
            same->weight += t.weight;
    }
    for (const fieldTerm& t : merged) {
        const fieldVariation& v = fieldVariations[size_t(t.variation)];
        x.append_attribute(v.name) = number(t.weight).c_str();
        for (size_t k = 0; k < v.params.size() && k < t.params.size(); k++)
            x.append_attribute((std::string(v.name) + "_" + v.params[k]).c_str()) =
                number(t.params[k]).c_str();
    }
    if (m.hasPost) {
        const std::array<float, 6>& p = m.post;
        x.append_attribute("post") = numbers({p[0], p[1], p[2], p[3], p[4], p[5]}).c_str();
    }
    writeColour(x, m);
}

// The field's tone of a design that has the field's look, as the field's attributes.
void writeLook(pugi::xml_node flame, const fieldLook& look) {
    flame.append_attribute("background") =
        numbers({look.background[0], look.background[1], look.background[2]}).c_str();
    for (const lookNumber& n : lookNumbers)
        flame.append_attribute(n.attribute) = number(look.*n.value).c_str();
    if (look.palette.linear) flame.append_attribute("palette_mode") = "linear";
}

// Its palette as the field's zero-padded hex block; none when it had no colours.
void writePalette(pugi::xml_node flame, const fieldPalette& palette) {
    if (!palette.given) return;
    pugi::xml_node block = flame.append_child("palette");
    block.append_attribute("count") = 256;
    block.append_attribute("format") = "RGB";
    block.append_child(pugi::node_pcdata).set_value(paletteHexText(palette).c_str());
}

} // namespace

std::string flameXml(const design& d) {
    pugi::xml_document doc;
    pugi::xml_node flame = doc.append_child("flames").append_child("flame");
    flame.append_attribute("name") = d.name.empty() ? "quorrin" : d.name.c_str();
    flame.append_attribute("version") = "Quorrin";
    // The view of a camera straight above its position; a turned camera has no such view.
    const cameraPose& c = d.camera;
    double height = std::max(double(c.position.z) - planeZ, 1e-6);
    // The file's own picture size where the design came with one, showing the rows the window shows.
    const bool fileSize = d.hasLook && d.look.size[1] > 0;
    const double width = fileSize ? d.look.size[0] : viewWidth, rows = fileSize ? d.look.size[1] : viewHeight;
    flame.append_attribute("size") = numbers({width, rows}).c_str();
    flame.append_attribute("center") = numbers({c.position.x, -c.position.y}).c_str();
    flame.append_attribute("scale") = number(rows / (2 * height)).c_str();
    // A camera turned about the view axis only: the field's rotate.
    double turn = c.view.Z.x == 0 && c.view.Z.y == 0 ? std::atan2(c.view.X.y, c.view.X.x) * 180 / M_PI : 0;
    flame.append_attribute("rotate") = number(turn).c_str();
    if (d.hasLook) {
        writeLook(flame, d.look);
        for (const auto& [name, value] : d.look.otherAttributes)
            if (!flame.attribute(name.c_str())) flame.append_attribute(name.c_str()) = value.c_str();
    } else {
        flame.append_attribute("background") = d.settings.exposure < 0 ? "1 1 1" : "0 0 0";
        // Enough for another renderer to show the attractor; Quorrin's own tone is in <quorrin>.
        flame.append_attribute("gamma") = "4";
        flame.append_attribute("brightness") = "4";
        flame.append_attribute("quality") = "50";
        flame.append_attribute("filter") = "0.5";
    }
    std::string fieldMaps;
    for (size_t i = 0; i < d.maps.size(); i++) {
        const xForm& m = d.maps[i];
        pugi::xml_node x = flame.append_child("xform");
        x.append_attribute("weight") = number(m.weight).c_str();
        writeMap(x, m, d.hasLook);
        if (m.isFieldMap()) fieldMaps += (fieldMaps.empty() ? "" : " ") + std::to_string(i);
    }
    if (d.hasFinal) writeMap(flame.append_child("finalxform"), d.finalMap, d.hasLook);
    if (d.hasLook) {
        writePalette(flame, d.look.palette);
    } else {
        // Other renderers colour by a palette and draw black without one: white, so that they show density.
        for (int i = 0; i < 256; i++) {
            pugi::xml_node c = flame.append_child("color");
            c.append_attribute("index") = i;
            c.append_attribute("rgb") = "255 255 255";
        }
    }
    pugi::xml_node q = flame.append_child("quorrin");
    renderSettings settings = d.settings;
    for (const char* name : settingAttributes()) {
        std::string text;
        for (const settingRow* row : rowsOf(name))
            text += (text.empty() ? "" : " ") +
                    (row->real ? number(*row->real(settings)) : std::to_string(*row->whole(settings)));
        q.append_attribute(name) = text.c_str();
    }
    q.append_attribute("camera") = vec3Text(c.position).c_str();
    q.append_attribute("target") = orientationText(c.target).c_str();
    q.append_attribute("view") = orientationText(c.view).c_str();
    if (!fieldMaps.empty()) q.append_attribute("fieldmaps") = fieldMaps.c_str();
    if (d.hasLook) q.append_attribute("fieldlook") = 1;
    struct writer : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append((const char*)data, size); }
    } out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.text;
}

bool asFieldFlame(const design& d, fieldFlame& flame) {
    if (!d.hasLook || d.camera.view.Z.x != 0 || d.camera.view.Z.y != 0) return false;
    fieldRead read = readFieldFlame(flameXml(d));
    if (read.ok) flame = read.flame;
    return read.ok;
}

flameRead readFlameText(const std::string& xml, const design& defaults, const std::string& wanted) {
    flameRead r;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        r.error = std::string("not an XML file (") + parsed.description() + " at byte " +
                  std::to_string(parsed.offset) + ")";
        return r;
    }
    std::vector<pugi::xml_node> flames;
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "flame") == 0) flames.push_back(root);
    for (pugi::xml_node f = root.child("flame"); f; f = f.next_sibling("flame")) flames.push_back(f);
    if (flames.empty()) {
        r.error = "no <flame> element in it";
        return r;
    }
    pugi::xml_node flame = flames[0];
    if (!wanted.empty()) {
        auto named = std::find_if(flames.begin(), flames.end(), [&](const pugi::xml_node& f) {
            return wanted == f.attribute("name").value();
        });
        if (named == flames.end()) {
            r.error = "no flame named '" + wanted + "' in it";
            return r;
        }
        flame = *named;
    }
    if (flames.size() > 1)
        r.notes.push_back(std::to_string(flames.size()) + " flames in the file; opened " +
                          (wanted.empty() ? "the first" : "the one named") + ", '" +
                          shown(flame.attribute("name").value()) + "'");
    r.d = defaults;
    r.d.maps.clear();
    r.d.name = flame.attribute("name").value();
    readMaps(flame, r);
    if (r.d.maps.empty()) {
        r.error = "no map Quorrin can draw in it";
        return r;
    }
    pugi::xml_node q = flame.child("quorrin");
    r.d.hasLook = !q || q.attribute("fieldlook").as_int(0) == 1;
    r.d.look = r.d.hasLook ? readFieldLook(flame, r.notes) : fieldLook();
    if (q) {
        readSettings(q, defaults.settings, r);
        readCamera(q, r);
    } else {
        r.d.hasSettings = false;
        readView(flame, r);
        float v;
        if (parseNumbers(flame.attribute("brightness").value(), &v, 1) && v > 0) r.brightness = v;
        if (parseNumbers(flame.attribute("gamma").value(), &v, 1) && v > 0) r.gamma = v;
    }
    if (r.notes.size() > maxNotes) {
        size_t more = r.notes.size() - (maxNotes - 1);
        r.notes.resize(maxNotes - 1);
        r.notes.push_back("and " + std::to_string(more) + " more notes like these");
    }
    r.ok = true;
    return r;
}

bool loadFlameXml(const std::string& path, std::string& text, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "not a regular file";
        return false;
    }
    if (size_t(st.st_size) > maxFlameBytes) {
        close(fd);
        error = "larger than " + std::to_string(maxFlameBytes >> 20) + " MB, not a flame file";
        return false;
    }
    text.assign(size_t(st.st_size), '\0');
    ssize_t got = text.empty() ? 0 : read(fd, &text[0], text.size());
    close(fd);
    if (got < 0) {
        error = std::strerror(errno);
        return false;
    }
    text.resize(size_t(got));
    if (text.empty()) {
        error = "empty";
        return false;
    }
    return true;
}

flameRead readFlameFile(const std::string& path, const design& defaults, const std::string& wanted) {
    flameRead r;
    std::string text;
    if (!loadFlameXml(path, text, r.error)) return r;
    return readFlameText(text, defaults, wanted);
}

bool writeFlameFile(const std::string& path, const design& d, std::string& error) {
    std::string text = flameXml(d);
    return writeAtomically(
        path, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
        error);
}
