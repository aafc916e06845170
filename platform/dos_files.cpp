// dos_files.cpp — the DOS file services on the files of the current directory.
//
// No call may block: a FIFO or a device of the right name is not a file, so opens never wait for a
// partner and only regular files are read.  A file created for writing appears under its name only
// whole: it is written under a temporary name beside it, every write and the close are checked, and
// it is renamed over the name at the close (which replaces a symlink instead of writing through it).
// A failure removes the temporary file and says so in one line on stderr; the caller, like the DOS
// program it serves, goes on as if the file had been written.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/pc.h"
#include "platform/platform.h"

namespace {

// A file being created: its descriptor, the name it will have and the one it is written under.
struct NewFile {
    int fd = -1;
    std::string name;
    std::string temporary;
    int error = 0;  // the first failure (errno), 0 while all is well
};

// The program keeps at most one file open at a time; a few slots leave room for more.
struct FileServices {
    std::array<NewFile, 4> newFiles;
    unsigned temporaryCount = 0;
};
FileServices files;

NewFile* newFileOf(int32_t handle)
{
    for (NewFile& f : files.newFiles) {
        if (f.fd >= 0 && f.fd == handle) {
            return &f;
        }
    }
    return nullptr;
}

void reportNotSaved(const std::string& name, const char* reason)
{
    const std::string line = "kradulf6: " + name + ": " + reason + " (not saved)\n";
    const StandardErrorLock console;
    writeFully(standardError, line.data(), line.size());
}

// ".texmap03.tga.PID.N" in the directory of `name`.
std::string temporaryNameFor(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, base) + "." + name.substr(base) + "." + std::to_string(processId()) + "." +
           std::to_string(files.temporaryCount++);
}

}  // namespace

int32_t dosCreateFile(const char* name)
{
    // Something that is neither a file nor a symlink (a directory, a FIFO, a device) is not replaced.
    if (!replaceableName(name)) {
        reportNotSaved(name, "not a regular file");
        return -1;
    }
    NewFile* slot = nullptr;
    for (NewFile& f : files.newFiles) {
        if (f.fd < 0) {
            slot = &f;
            break;
        }
    }
    if (slot == nullptr) {
        reportNotSaved(name, std::strerror(EMFILE));
        return -1;
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {  // a stale temporary of a reused pid
        temporary = temporaryNameFor(name);
        fd = createFile(temporary.c_str(), CreateMode::exclusive);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        reportNotSaved(name, std::strerror(errno));
        return -1;
    }
    *slot = NewFile{fd, name, temporary, 0};
    return fd;
}

int32_t dosOpenFile(const char* name)
{
    return openRegularFile(name);
}

int32_t dosReadFile(int32_t handle, void* buffer, uint32_t count)
{
    char* p = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, p + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return done > 0 ? static_cast<int32_t>(done) : -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t dosWriteFile(int32_t handle, const void* buffer, uint32_t count)
{
    NewFile* file = newFileOf(handle);
    if (file != nullptr && file->error != 0) {
        return -1;  // the file is lost already: nothing more goes into it
    }
    const char* p = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = write(handle, p + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (file != nullptr) {
                file->error = n < 0 ? errno : ENOSPC;  // a write of nothing: the disk took no more
            }
            return done > 0 ? static_cast<int32_t>(done) : -1;
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

bool dosSeekFile(int32_t handle, uint32_t offset)
{
    return lseek(handle, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

void dosCloseFile(int32_t handle)
{
    NewFile* file = newFileOf(handle);
    if (file == nullptr) {
        close(handle);
        return;
    }
    // fsync: a file system that allocates late reports a full disk only here; and the rename must not
    // reach the disk before the data does.
    if (file->error == 0 && !syncFile(file->fd)) {
        file->error = errno;
    }
    if (close(file->fd) != 0 && file->error == 0) {
        file->error = errno;
    }
    if (file->error == 0 && !replaceFile(file->temporary.c_str(), file->name.c_str())) {
        file->error = errno;
    }
    if (file->error != 0) {
        removeFile(file->temporary.c_str());
        reportNotSaved(file->name, std::strerror(file->error));
    }
    *file = NewFile{};
}
