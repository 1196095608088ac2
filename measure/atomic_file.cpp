#include "measure/atomic_file.h"
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string reason(int code) { return std::strerror(code); }

// This host's name as it may stand in a file name.
static std::string hostTag() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string tag;
    for (const char* c = host; *c; c++)
        tag += std::isalnum((unsigned char)*c) || *c == '-' || *c == '.' ? *c : '_';
    return tag.empty() ? "host" : tag;
}

// Removes folder's files that start with prefix followed by a process number of this host that is no
// longer running. A folder shared with other hosts keeps theirs: only they can tell.
static void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name + prefix.size(), &end, 10);
        if (end == name + prefix.size() || *end != '-' || pid <= 0 || pid == getpid()) continue;
        if (kill(pid_t(pid), 0) == -1 && errno == ESRCH) unlink((folder + name).c_str());
    }
    closedir(d);
}

bool atomicOpen(atomicFile& f, const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return false;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string prefix = "." + name + ".partial-" + hostTag() + "-";
    removeStaleTemporaries(folder, prefix);
    std::string pattern = folder + prefix + std::to_string(getpid()) + "-XXXXXX";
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
    f.taken = false;
    f.file = fdopen(fd, "wb");
    if (!f.file) {
        error = reason(errno);
        close(fd);
        unlink(f.temporary.c_str());
        return false;
    }
    return true;
}

// Puts the finished temporary file in place under a name no file has; errno EEXIST when one has it.
static bool linkAsNew(const std::string& temporary, const std::string& target) {
    if (link(temporary.c_str(), target.c_str()) == 0) {
        unlink(temporary.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    // A file system without hard links: claim the name exclusively, then rename over the claim.
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return false;
    close(fd);
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    int code = errno;
    unlink(target.c_str());
    errno = code;
    return false;
}

bool atomicCommit(atomicFile& f, std::string& error) {
    errno = 0;
    bool ok = std::fflush(f.file) == 0 && !std::ferror(f.file) && fsync(fileno(f.file)) == 0;
    int code = errno;
    ok = std::fclose(f.file) == 0 && ok;
    if (!code) code = errno;
    f.file = nullptr;
    if (ok) {
        errno = 0;
        if (f.replace ? std::rename(f.temporary.c_str(), f.target.c_str()) == 0
                      : linkAsNew(f.temporary, f.target))
            return true;
        code = errno;
        f.taken = !f.replace && code == EEXIST;
    }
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
                     std::string& error, bool* taken) {
    atomicFile f;
    f.replace = !taken;
    if (taken) *taken = false;
    if (!atomicOpen(f, path, error)) return false;
    errno = 0;
    if (!write(f.file)) {
        error = reason(errno ? errno : EIO);
        atomicDiscard(f);
        return false;
    }
    bool ok = atomicCommit(f, error);
    if (taken) *taken = f.taken;
    return ok;
}
