// Files are written under a temporary name in the target's folder and renamed over the target only
// once complete: a full disk or a vanished folder leaves the old file as it was and no partial file
// that looks whole.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

struct atomicFile {
    std::string target, temporary;
    std::FILE* file = nullptr;
    bool replace = true; // false: the commit never replaces a file, it only claims a free name
    bool taken = false;  // set by a commit that found the name taken
};

// Creates the temporary file beside path. False, with the reason in error, when path names something
// other than a regular file (a folder, a device) or its folder cannot take a new file. The temporary
// name carries this host and process; temporary files of the same target left by a process of this
// host that is gone (killed while it wrote) are removed first.
bool atomicOpen(atomicFile& f, const std::string& path, std::string& error);
// Flushes and closes the temporary file and renames it over the target (with replace off, links it in
// under the target's name only if no file has that name, else sets taken); on any failure removes it
// and says why in error.
bool atomicCommit(atomicFile& f, std::string& error);
// Drops the temporary file; the target stays as it was.
void atomicDiscard(atomicFile& f);

// Opens, lets write fill the file (false when it failed), commits. The reason of a failure is the
// system's error text. Given taken, the file is only ever written under a free name: *taken says
// whether the name was taken (and nothing was written).
bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error, bool* taken = nullptr);
