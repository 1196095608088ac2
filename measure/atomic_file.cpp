#include "measure/atomic_file.h"
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

static std::string reason(int code) { return std::strerror(code); }

bool atomicOpen(atomicFile& f, const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return false;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".partial-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        error = reason(errno);
        return false;
    }
    // mkstemp makes the file private; the finished file gets the permissions a plain fopen would give.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    f.target = path;
    f.temporary = pattern;
    f.file = fdopen(fd, "wb");
    if (!f.file) {
        error = reason(errno);
        close(fd);
        unlink(f.temporary.c_str());
        return false;
    }
    return true;
}

bool atomicCommit(atomicFile& f, std::string& error) {
    errno = 0;
    bool ok = std::fflush(f.file) == 0 && !std::ferror(f.file) && fsync(fileno(f.file)) == 0;
    int code = errno;
    ok = std::fclose(f.file) == 0 && ok;
    if (!code) code = errno;
    f.file = nullptr;
    if (ok && std::rename(f.temporary.c_str(), f.target.c_str()) == 0) return true;
    if (!code) code = errno ? errno : EIO;
    error = reason(code);
    unlink(f.temporary.c_str());
    return false;
}

void atomicDiscard(atomicFile& f) {
    if (f.file) std::fclose(f.file);
    f.file = nullptr;
    unlink(f.temporary.c_str());
}

bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error) {
    atomicFile f;
    if (!atomicOpen(f, path, error)) return false;
    errno = 0;
    if (!write(f.file)) {
        error = reason(errno ? errno : EIO);
        atomicDiscard(f);
        return false;
    }
    return atomicCommit(f, error);
}
