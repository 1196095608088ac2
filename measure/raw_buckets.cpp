/*
 * Stores bucket counts together with the settings of their run in a checksummed file, reads them
 * back and sums compatible sets. The writer passes header, design and numbers through one running
 * hash, and the reader has to hash the same bytes in the same order. Reading fills raw step by
 * step, so its contents count only when true is returned. addBuckets compares nothing itself, so
 * addRefusal has to return an empty string for the pair first.
 */
#include "measure/raw_buckets.h"
#include "measure/atomic_file.h"
#include "measure/reference_file.h"
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace {

const char* const magic = "quorrin raw buckets 1";
const size_t maxHeaderBytes = 64 * 1024;
const uint64_t maxDesignBytes = 64ull << 20; // the flame reader's own bound

// The state carries over between calls, so adding a file piece by piece gives the same hash as
// adding it in one go. The product wraps modulo 2^64, as unsigned arithmetic does.
struct fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001b3ull;
    }
};

// Shifting instead of copying memory makes the bytes the same on every host: 258 becomes 2, 1 and
// six zeros.
void littleEndian(uint64_t v, unsigned char out[8]) {
    for (int i = 0; i < 8; i++) out[i] = (unsigned char)(v >> (8 * i));
}

uint64_t fromLittleEndian(const unsigned char in[8]) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | in[i];
    return v;
}

std::string seedList(const std::vector<uint64_t>& seeds) {
    std::string s;
    for (uint64_t seed : seeds) s += (s.empty() ? "" : ",") + std::to_string(seed);
    return s;
}

// view and tone go in as they are, so neither may contain a line break: the reader splits at line
// ends and takes the first blank line as the end of the header.
std::string header(const rawBuckets& raw) {
    char spp[64];
    // With 17 significant digits strtod gets back exactly the same double.
    std::snprintf(spp, sizeof spp, "%.17g", raw.samplesPerPixel);
    return std::string(magic) + "\ndesign-hash " + designHash(raw.design) + "\nview " + raw.view + "\nsize " +
           std::to_string(raw.width) + " " + std::to_string(raw.height) + "\nsupersample " +
           std::to_string(raw.supersample) + "\nsamples-per-pixel " + spp + "\nseeds " + seedList(raw.seeds) +
           "\nthreads " + std::to_string(raw.threads) + "\nsamples " + std::to_string(raw.samples) +
           "\ntone " + raw.tone + "\ncolour-sums " + (raw.colour.empty() ? "0" : "1") + "\ndesign-bytes " +
           std::to_string(raw.design.size()) + "\n\n";
}

// strtoull alone would accept blanks and a sign, hence the digit test before it. Twenty digits is
// the length of the largest 64-bit value, 18446744073709551615; a larger number of that length is
// caught by errno, which has to be cleared first because strtoull does not reset it on success.
bool whole(const std::string& text, uint64_t& v) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    v = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

} // namespace

std::string designHash(const std::string& text) {
    fnv h;
    h.add(text.data(), text.size());
    char hex[17];
    // Zero padding keeps the hash at 16 characters, which matters because readRawBuckets compares
    // it as text.
    std::snprintf(hex, sizeof hex, "%016" PRIx64, h.h);
    return hex;
}

bool writeRawBuckets(const std::string& path, const rawBuckets& raw, std::string& error) {
    return writeAtomically(
        path,
        [&](std::FILE* f) {
            fnv h;
            auto put = [&](const void* data, size_t n) {
                h.add(data, n);
                return std::fwrite(data, 1, n, f) == n;
            };
            std::string head = header(raw);
            if (!put(head.data(), head.size()) || !put(raw.design.data(), raw.design.size())) return false;
            std::vector<unsigned char> bytes;
            // Counts come before colour sums, the order in which the reader takes them apart. An
            // empty colour vector adds no bytes, and its put succeeds with 0 of 0 written.
            for (const std::vector<uint64_t>* numbers : {&raw.counts, &raw.colour}) {
                bytes.resize(8 * numbers->size());
                for (size_t i = 0; i < numbers->size(); i++) littleEndian((*numbers)[i], &bytes[8 * i]);
                if (!put(bytes.data(), bytes.size())) return false;
            }
            // The hash is written directly and not through put, since it covers only the bytes
            // before it.
            unsigned char sum[8];
            littleEndian(h.h, sum);
            return std::fwrite(sum, 1, 8, f) == 8;
        },
        error);
}

bool readRawBuckets(const std::string& path, rawBuckets& raw, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    // Closes the file on each of the many early returns below.
    struct closer {
        std::FILE* f;
        ~closer() { std::fclose(f); }
    } closeAtEnd{f};
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    uint64_t fileBytes = uint64_t(st.st_size);

    // The header: lines up to the first empty one, within a bound.
    std::string head;
    // Reading byte by byte stops right after the blank line, so the next fread begins at the
    // design's first byte. The text in head is kept unchanged for the size sum and the checksum.
    for (int c; head.size() < maxHeaderBytes && (c = std::fgetc(f)) != EOF;) {
        head += char(c);
        if (head.size() >= 2 && head.compare(head.size() - 2, 2, "\n\n") == 0) break;
    }
    // The line end is part of the comparison, so a longer first line that merely begins with the
    // magic text is refused.
    if (head.compare(0, std::strlen(magic) + 1, std::string(magic) + "\n") != 0) {
        error = "not a raw bucket file of quorrin (its first line is not '" + std::string(magic) + "')";
        return false;
    }
    if (head.size() < 2 || head.compare(head.size() - 2, 2, "\n\n") != 0) {
        error = "its header has no end: the file is truncated or not a raw bucket file";
        return false;
    }
    std::istringstream lines(head.substr(std::strlen(magic) + 1));
    std::string line, hash, seeds;
    uint64_t designBytes = 0, w = 0, h = 0, supersample = 0, threads = 0;
    bool haveDesignBytes = false;
    uint64_t colourSums = 0;
    // Each line splits at its first space, so values such as the view may contain spaces
    // themselves. A key that matches no branch leaves ok true and is passed over.
    while (std::getline(lines, line) && !line.empty()) {
        size_t space = line.find(' ');
        std::string key = line.substr(0, space),
                    value = space == std::string::npos ? "" : line.substr(space + 1);
        bool ok = true;
        if (key == "design-hash")
            hash = value;
        else if (key == "view")
            raw.view = value;
        else if (key == "tone")
            raw.tone = value;
        else if (key == "size") {
            size_t at = value.find(' ');
            ok = at != std::string::npos && whole(value.substr(0, at), w) && whole(value.substr(at + 1), h) &&
                 w >= 1 && h >= 1 && w <= maxReferenceSide && h <= maxReferenceSide;
        } else if (key == "supersample")
            ok = whole(value, supersample) && supersample >= 1 && supersample <= 64;
        else if (key == "samples-per-pixel") {
            char* end = nullptr;
            raw.samplesPerPixel = std::strtod(value.c_str(), &end);
            // The end test refuses trailing text such as "10x". NaN fails the comparison with 0,
            // and the upper bound keeps infinity out.
            ok = !value.empty() && *end == 0 && raw.samplesPerPixel > 0 && raw.samplesPerPixel < 1e300;
        } else if (key == "seeds")
            seeds = value;
        else if (key == "threads")
            ok = whole(value, threads) && threads >= 1 && threads <= 1024;
        else if (key == "samples")
            ok = whole(value, raw.samples);
        else if (key == "colour-sums")
            ok = whole(value, colourSums) && colourSums <= 1;
        else if (key == "design-bytes")
            ok = haveDesignBytes = whole(value, designBytes) && designBytes <= maxDesignBytes;
        if (!ok) {
            error = "its header's line '" + line.substr(0, 80) + "' is not valid";
            return false;
        }
    }
    // Width, supersample and threads start at 0 and their lines accept nothing below 1, so a 0
    // here means that the line never came.
    if (!haveDesignBytes || !w || !supersample || !threads || raw.samplesPerPixel <= 0 || hash.empty()) {
        error = "its header lacks a line (design-bytes, size, supersample, threads, samples-per-pixel or "
                "design-hash)";
        return false;
    }
    raw.width = int(w);
    raw.height = int(h);
    raw.supersample = int(supersample);
    raw.threads = int(threads);
    raw.seeds.clear();
    std::stringstream seedText(seeds);
    // An empty item, as in "1,,2", is refused by whole. An empty list yields no items and leaves
    // the seeds empty.
    for (std::string s; std::getline(seedText, s, ',');) {
        uint64_t v;
        if (!whole(s, v)) {
            error = "its seed list '" + seeds.substr(0, 80) + "' is not valid";
            return false;
        }
        raw.seeds.push_back(v);
    }

    // The size the header promises, against the file's, before anything is allocated.
    const uint64_t numbers = w * h * (colourSums ? 4 : 1);
    // Each pixel has one count and, with colour sums, three more numbers. A 2 x 1 picture with
    // colour therefore has 8 numbers, which makes 64 bytes plus 8 for the checksum, on top of
    // header and design.
    uint64_t expected = head.size() + designBytes + 8 * numbers + 8;
    if (fileBytes != expected) {
        error = "it has " + std::to_string(fileBytes) + " bytes where its header promises " +
                std::to_string(expected) + (fileBytes < expected ? ": it is truncated" : "");
        return false;
    }
    fnv sum;
    // The header is hashed as it was read, not rebuilt from the parsed values, so a change in a
    // line that the parser passes over also shows.
    sum.add(head.data(), head.size());
    raw.design.resize(designBytes);
    std::vector<unsigned char> bytes(8 * numbers);
    unsigned char stored[8];
    if (std::fread(&raw.design[0], 1, designBytes, f) != designBytes ||
        std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fread(stored, 1, 8, f) != 8) {
        error = std::string("cannot read it: ") + (std::ferror(f) ? std::strerror(errno) : "it ended early");
        return false;
    }
    sum.add(raw.design.data(), raw.design.size());
    sum.add(bytes.data(), bytes.size());
    if (sum.h != fromLittleEndian(stored)) {
        error = "its contents do not match their checksum: the file is corrupt";
        return false;
    }
    // The checksum proves only that the bytes are those that were hashed when writing; this second
    // test ties the header's design-hash to the design text that follows it.
    if (designHash(raw.design) != hash) {
        error = "its design does not match the design-hash of its header";
        return false;
    }
    raw.counts.resize(w * h);
    // Without colour sums the vector shrinks to nothing, so a reused raw does not keep the colours
    // of an earlier file.
    raw.colour.resize(colourSums ? 3 * w * h : 0);
    for (size_t i = 0; i < raw.counts.size(); i++) raw.counts[i] = fromLittleEndian(&bytes[8 * i]);
    // The colour sums follow all w * h counts: in a 2 x 1 picture the first red sum starts at byte
    // 16.
    for (size_t i = 0; i < raw.colour.size(); i++) raw.colour[i] = fromLittleEndian(&bytes[8 * (w * h + i)]);
    return true;
}

std::string addRefusal(const rawBuckets& a, const rawBuckets& b) {
    if (a.design != b.design)
        return "another design (hash " + designHash(b.design) + ", not " + designHash(a.design) + ")";
    if (a.view != b.view) return "another view ('" + b.view + "', not '" + a.view + "')";
    if (a.width != b.width || a.height != b.height)
        return "another size (" + std::to_string(b.width) + "x" + std::to_string(b.height) + ", not " +
               std::to_string(a.width) + "x" + std::to_string(a.height) + ")";
    if (a.supersample != b.supersample) return "another supersampling";
    if (a.colour.empty() != b.colour.empty()) return "colour sums in one file and not in the other";
    if (a.tone != b.tone) return "another tone ('" + b.tone + "', not '" + a.tone + "')";
    // addBuckets appends b's seeds to a's, so when several files are added in turn, each new one
    // is checked against every run already in the sum.
    for (uint64_t s : b.seeds)
        for (uint64_t t : a.seeds)
            if (s == t) return "seed " + std::to_string(s) + " is in both: its samples would count twice";
    return "";
}

// Both loops run over a's sizes and index b with them, so b's vectors must be at least as long.
// Two runs of 100 and 50 samples per pixel become 150, while threads keeps a's value.
void addBuckets(rawBuckets& a, const rawBuckets& b) {
    for (size_t i = 0; i < a.counts.size(); i++) a.counts[i] += b.counts[i];
    for (size_t i = 0; i < a.colour.size(); i++) a.colour[i] += b.colour[i];
    a.samples += b.samples;
    a.samplesPerPixel += b.samplesPerPixel;
    a.seeds.insert(a.seeds.end(), b.seeds.begin(), b.seeds.end());
}
