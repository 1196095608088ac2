/*
 * Turns a flame's colour markup into 256 floating-point RGB entries, and writes such a palette
 * back as hex. Reading works in layers over one array: a numbered library palette with its hue
 * turn comes first, single colour elements overwrite it, and a hex block overwrites both. A map of
 * filled slots runs beside the layers, and what it leaves open is interpolated last, so the order
 * of the steps matters. Bad input doesn't stop the reading: a palette comes back in either case,
 * with lines in the caller's notes.
 */
#include "ifs/field_palette.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>

const char* const paletteLibraryPath = "/usr/share/flam3/flam3-palettes.xml";

namespace {

// An attribute's hex: the reader turns its line breaks into spaces, so they carry no meaning there.
std::string withoutSpaces(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isspace((unsigned char)c); }),
            s.end());
    return s;
}

// A space counts as 0, the dropped leading zero, so a caller that must refuse a blank has to test
// for it itself. Other characters that aren't hex give -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c == ' ' ? 0 : -1;
}

// Channels in 0..255 from the file; beyond that range they are clamped, with one note a palette.
double channel(double v, bool& clamped) {
    // NaN and infinity become 0 before the range test, so they don't set the clamped flag.
    if (!std::isfinite(v)) v = 0;
    if (v < 0 || v > 255) clamped = true;
    return std::clamp(v, 0.0, 255.0) / 255;
}

// Fills p from the library palette with that number. p is written after the entry count is
// checked, so a false return leaves it as it was.
bool fromLibrary(const std::string& library, int number, fieldPalette& p, std::string& problem) {
    pugi::xml_document doc;
    if (!doc.load_file(library.c_str())) {
        problem = "the palette library " + library + " is not there (Debian: the flam3-palette package)";
        return false;
    }
    for (pugi::xml_node n : doc.child("palettes").children("palette")) {
        if (n.attribute("number").as_int(-1) != number) continue;
        std::vector<std::array<int, 4>> entries;
        if (!readHexEntries(withoutSpaces(n.attribute("data").value()), 8, entries, problem) ||
            entries.size() != 256) {
            problem = "palette " + std::to_string(number) + " of the library is not 256 colours";
            return false;
        }
        for (size_t i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++) p.colours[i][size_t(k)] = entries[i][size_t(k + 1)] / 255.0;
        return true;
    }
    problem = "the palette library has no palette " + std::to_string(number);
    return false;
}

} // namespace

// Appends to entries as it goes, so after a false return those before the fault are still there;
// readFieldPalette relies on that. A first pass over the lines decides which of two readings
// applies.
bool readHexEntries(const std::string& text, int digits, std::vector<std::array<int, 4>>& entries,
                    std::string& problem) {
    // Hex written with zero padding may break its lines anywhere: read it as one run of digits. Only a
    // space inside a line's digits (the field's own writer) makes lines count.
    bool spaced = false;
    std::string run;
    {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            for (char& c : line)
                if (c == '\t' || c == '\r') c = ' ';
            size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
            if (first == std::string::npos) continue;
            // Without a space the search gives npos, the largest size_t, which isn't below last.
            // One spaced line switches the whole text to line-by-line reading.
            spaced = spaced || line.find(' ', first) < last;
            run += line.substr(first, last - first + 1);
        }
    }
    if (!spaced) {
        for (size_t e = 0; e + size_t(digits) <= run.size(); e += size_t(digits)) {
            std::array<int, 4> entry{};
            for (int k = 0; k < digits / 2; k++) {
                int h = hexDigit(run[e + 2 * k]), l = hexDigit(run[e + 2 * k + 1]);
                if (h < 0 || l < 0) {
                    problem = "its hex has '" + run.substr(e + 2 * k, 2) + "', not two hex digits";
                    return false;
                }
                entry[size_t(k)] = 16 * h + l;
            }
            entries.push_back(entry);
        }
        if (run.size() % size_t(digits)) {
            problem = "its hex is not whole entries of " + std::to_string(digits) + " digits";
            return false;
        }
        return true;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (char& c : line)
            if (c == '\t' || c == '\r') c = ' ';
        size_t last = line.find_last_not_of(' ');
        if (last == std::string::npos) continue;
        size_t first = line.find_first_not_of(' ');
        // The entries end at the line's last digit; the first may have lost its leading zero to a space.
        size_t count = (last - first + digits) / size_t(digits);
        // count is the line's length rounded up to whole entries. With 6 digits, " 0 AFF10 0 5"
        // has first 1 and last 11, so count is 16 / 6 = 2 and start is 0; the entries read 0, 10,
        // 255 and 16, 0, 5. On a line too short for count entries the unsigned subtraction for
        // start would wrap, hence this test.
        if (count * digits > last + 1) {
            problem = "a line of its hex is not whole entries of " + std::to_string(digits) + " digits";
            return false;
        }
        size_t start = last + 1 - count * digits;
        for (size_t e = 0; e < count; e++) {
            std::array<int, 4> entry{};
            for (int k = 0; k < digits / 2; k++) {
                char high = line[start + e * digits + 2 * k], low = line[start + e * digits + 2 * k + 1];
                int h = hexDigit(high), l = hexDigit(low);
                if (h < 0 || l < 0 || low == ' ') {
                    problem = std::string("its hex has '") + high + low + "', not two hex digits";
                    return false;
                }
                entry[size_t(k)] = 16 * h + l;
            }
            entries.push_back(entry);
        }
    }
    return true;
}

fieldPalette readFieldPalette(const pugi::xml_node& flame, std::vector<std::string>& notes,
                              const std::string& library) {
    fieldPalette p;
    p.linear = std::strcmp(flame.attribute("palette_mode").value(), "linear") == 0;
    bool clamped = false;
    std::array<bool, 256> given{};

    if (pugi::xml_attribute number = flame.attribute("palette")) {
        std::string problem;
        int n = number.as_int(-1);
        if (n < 0 || !fromLibrary(library, n, p, problem)) {
            notes.push_back("palette=\"" + std::string(number.value()).substr(0, 20) + "\": " +
                            (problem.empty() ? "not a palette number" : problem) + "; the palette is white");
            for (auto& c : p.colours) c = {1, 1, 1};
        } else {
            double hue = flame.attribute("hue").as_double(0);
            // hue is in whole turns and the HSV hue runs from 0 to 6: hue 0.5 adds 3 and turns red
            // into cyan. A non-finite hue must not reach hsvToRgb, which casts it to int.
            if (std::isfinite(hue) && hue != 0)
                for (auto& c : p.colours) {
                    std::array<double, 3> hsv = rgbToHsv(c);
                    hsv[0] += hue * 6;
                    c = hsvToRgb(hsv);
                }
        }
        // White after a failed lookup counts as given too, so colour elements replace single
        // entries and nothing is interpolated.
        given.fill(true);
    }

    for (pugi::xml_node c = flame.child("color"); c; c = c.next_sibling("color")) {
        int i = c.attribute("index").as_int(-1);
        if (i < 0 || i > 255) {
            notes.push_back("a colour's index '" + std::string(c.attribute("index").value()).substr(0, 20) +
                            "' is not 0 to 255; it is dropped");
            continue;
        }
        double v[4] = {0, 0, 0, 255};
        const char* text = c.attribute("rgba") ? c.attribute("rgba").value() : c.attribute("rgb").value();
        int read = std::sscanf(text, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
        if (read < 3) {
            notes.push_back("colour " + std::to_string(i) + " is not three numbers; it is dropped");
            continue;
        }
        if (c.attribute("a")) v[3] = c.attribute("a").as_double(255);
        double alpha = channel(v[3], clamped);
        // Alpha is multiplied into the colour, because the palette has no alpha of its own: red
        // 200 with alpha 51 gives 200 / 255 * 0.2 = 0.157. For a repeated index the last usable
        // element wins.
        for (int k = 0; k < 3; k++) p.colours[size_t(i)][size_t(k)] = channel(v[k], clamped) * alpha;
        given[size_t(i)] = true;
    }

    // skip is the position of red in an entry: 0 for RGB and RGBA, 1 for 00RRGGBB. Alpha is read
    // for eight digits with skip 0, since with skip 1 element 3 is blue.
    auto fromHex = [&](const char* what, const std::string& text, int digits, int skip) {
        std::vector<std::array<int, 4>> entries;
        std::string problem;
        if (!readHexEntries(text, digits, entries, problem)) {
            notes.push_back(std::string(what) + ": " + problem + "; the entries before it are kept");
        }
        if (entries.size() != 256)
            notes.push_back(std::string(what) + " has " + std::to_string(entries.size()) +
                            " colours, not 256" + (entries.size() > 256 ? "; the rest are dropped" : ""));
        for (size_t i = 0; i < std::min<size_t>(entries.size(), 256); i++) {
            double alpha = digits == 8 && skip == 0 ? entries[i][3] / 255.0 : 1;
            for (int k = 0; k < 3; k++)
                p.colours[i][size_t(k)] = entries[i][size_t(k + skip)] / 255.0 * alpha;
            given[i] = true;
        }
    };
    if (pugi::xml_node block = flame.child("palette")) {
        std::string format = block.attribute("format").value();
        for (char& ch : format) ch = char(std::toupper((unsigned char)ch));
        fromHex("the <palette> block", block.child_value(), format == "RGBA" ? 8 : 6, 0);
    } else if (pugi::xml_node block = flame.child("colors")) {
        fromHex("the <colors> block", withoutSpaces(block.attribute("data").value()), 8, 1);
    }
    if (clamped) notes.push_back("colour values beyond 0 to 255 are clamped");

    // Entries not given: linear between the given neighbours, wrapping around the palette.
    int count = int(std::count(given.begin(), given.end(), true));
    // With nothing given the neighbour searches below would not end, so the interpolation needs a
    // count above 0.
    p.given = count > 0;
    if (count > 0 && count < 256)
        for (int i = 0; i < 256; i++) {
            if (given[size_t(i)]) continue;
            int before = i, after = i;
            while (!given[size_t((before + 256) % 256)]) before--;
            while (!given[size_t(after % 256)]) after++;
            // before may go below 0 and after past 255, which keeps their distance right across
            // the wrap. With 10 and 250 given, entry 0 has before -6 and after 10, so t = 6 / 16 =
            // 0.375. A single given entry is its own neighbour on both sides and fills the
            // palette.
            double t = double(i - before) / (after - before);
            const auto& a = p.colours[size_t((before + 256) % 256)];
            const auto& b = p.colours[size_t(after % 256)];
            for (size_t k = 0; k < 3; k++) p.colours[size_t(i)][k] = a[k] + t * (b[k] - a[k]);
        }
    return p;
}

std::string paletteHexText(const fieldPalette& palette) {
    std::string text;
    char hex[8];
    for (size_t i = 0; i < 256; i++) {
        if (i % 8 == 0) text += "\n      ";
        for (size_t k = 0; k < 3; k++) {
            std::snprintf(hex, sizeof hex, "%02X",
                          int(std::lround(std::clamp(palette.colours[i][k], 0.0, 1.0) * 255)));
            text += hex;
        }
    }
    return text + "\n    ";
}

std::string paletteHexBlock(const fieldPalette& palette) {
    return "<palette count=\"256\" format=\"RGB\">" + paletteHexText(palette) + "</palette>";
}

std::array<double, 3> rgbToHsv(const std::array<double, 3>& c) {
    double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    double h = 0;
    if (d > 0) {
        // The exact comparison works because mx is a copy of one of the channels. Hue counts
        // sixths of a turn: red 0, green 2, blue 4.
        if (mx == c[0])
            h = (c[1] - c[2]) / d;
        else if (mx == c[1])
            h = 2 + (c[2] - c[0]) / d;
        else
            h = 4 + (c[0] - c[1]) / d;
    }
    if (h < 0) h += 6;
    return {h, mx > 0 ? d / mx : 0, mx};
}

std::array<double, 3> hsvToRgb(const std::array<double, 3>& hsv) {
    double h = std::fmod(hsv[0], 6.0), s = hsv[1], v = hsv[2];
    if (h < 0) h += 6;
    int j = int(std::floor(h));
    // j is the sextant and f the place in it; v is the largest channel, p the smallest, t rises
    // and q falls with f. Hue 0.5 at full saturation and value gives (1, 0.5, 0).
    double f = h - j, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (j) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}
