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
};

// Creates the temporary file beside path. False, with the reason in error, when path names something
// other than a regular file (a folder, a device) or its folder cannot take a new file.
bool atomicOpen(atomicFile& f, const std::string& path, std::string& error);
// Flushes and closes the temporary file and renames it over the target; on any failure removes it and
// says why in error.
bool atomicCommit(atomicFile& f, std::string& error);
// Drops the temporary file; the target stays as it was.
void atomicDiscard(atomicFile& f);

// Opens, lets write fill the file (false when it failed), commits. The reason of a failure is the
// system's error text.
bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error);
