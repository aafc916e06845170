// host_windows.cpp — the host's services on Windows (MinGW-w64, the posix thread model).
//
// The C library's descriptors are kept, so that the rest of the program reads and writes as it does
// elsewhere; what Windows does differently is mended here: files are opened binary (text mode would
// turn every 0x0A of a PNG or a WAV into 0x0D 0x0A) and not inherited, names are UTF-8 turned into
// wide names (the ANSI calls would pass them through the code page), a rename replaces the file it
// lands on, and the pacing sleeps on a high-resolution waitable timer (the default tick, 15.6 ms, is
// longer than a 70 Hz refresh).
#include "host/host.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <shellapi.h>
#include <mmsystem.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 on), by value: older headers lack the name.
constexpr DWORD highResolutionTimer = 0x00000002;

// errno for the last Windows error of a call that does not set it.
int errnoOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
    }
}

// The UTF-8 name as Windows' wide name; false (errno EILSEQ) for bytes that are not UTF-8.
bool wideName(const char* path, std::wstring& wide)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        errno = EILSEQ;
        return false;
    }
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
    wide.pop_back();  // the terminating zero, which std::wstring keeps itself
    return true;
}

std::string utf8Name(const wchar_t* wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), length, nullptr, nullptr);
    }
    name.pop_back();
    return name;
}

// The handle of a name that exists, opened for nothing but its type; INVALID_HANDLE_VALUE if none.
HANDLE queryHandle(const std::wstring& name)
{
    return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

const char* const hostNullDevice = "NUL";

int64_t monotonicNowNs()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const int64_t ticks = counter.QuadPart;
    return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

void sleepUntilNs(int64_t deadlineNs)
{
    // One timer per thread that paces; a system without the high-resolution kind gets an ordinary one
    // and the system tick raised to 1 ms for the process.
    thread_local const HANDLE timer = [] {
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, highResolutionTimer, TIMER_ALL_ACCESS);
        if (t == nullptr) {
            timeBeginPeriod(1);
            t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
        return t;
    }();
    for (int64_t left = deadlineNs - monotonicNowNs(); left > 0; left = deadlineNs - monotonicNowNs()) {
        if (timer == nullptr) {
            Sleep(static_cast<DWORD>((left + 999999) / 1000000));
            continue;
        }
        LARGE_INTEGER due{};
        due.QuadPart = -((left + 99) / 100);  // relative, in 100 ns steps
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) == 0 ||
            WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0) {
            Sleep(static_cast<DWORD>((left + 999999) / 1000000));
        }
    }
}

bool writeFully(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned chunk = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
        const int n = _write(fd, p, chunk);
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAt(int fd, const void* data, size_t size, int64_t offset)
{
    // Windows moves the file's position with a positioned write too: it is put back by hand.
    const int64_t position = _lseeki64(fd, 0, SEEK_CUR);
    if (position < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) {
        return false;
    }
    const bool written = writeFully(fd, data, size);
    return _lseeki64(fd, position, SEEK_SET) == position && written;
}

void installSignalHandler(int signal, void (*handler)(int), int)
{
    std::signal(signal, handler);
}

void claimStandardDescriptors()
{
    // A console whose only process is this one was made for it: the program was started from Explorer
    // (or a shortcut), not from a console of the user's.  The window shows the show, so the empty
    // console window goes, and the standard descriptors get the null device instead.
    DWORD processes[2];
    const bool ownConsole = GetConsoleProcessList(processes, 2) == 1 && FreeConsole() != 0;
    for (int fd = standardInput; fd <= standardError; ++fd) {
        if (!ownConsole && _get_osfhandle(fd) != -1) {
            // Binary: the console's lines end as the DOS program ends them ("\n\r"), and a frame log
            // or a recording sent to a pipe is not changed on the way.
            _setmode(fd, _O_BINARY);
            continue;
        }
        const int opened = _open(hostNullDevice, (fd == standardInput ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

bool consoleTakesUtf8()
{
    // A console shows UTF-8 once its output code page is 65001; a file or a pipe takes the bytes as
    // they are.
    static const bool utf8 = [] {
        return GetConsoleOutputCP() == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) != 0 ||
               GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_CHAR;
    }();
    return utf8;
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8Name(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

int consoleColumnsOf(int fd)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(handle, &info) == 0) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

OutputRedirect::OutputRedirect(int fd, int target) : fd_(fd)
{
    sendTo(target);
}

OutputRedirect::OutputRedirect(int fd, const char* path) : fd_(fd)
{
    std::wstring name;
    const int target = wideName(path, name) ? _wopen(name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT) : -1;
    if (target >= 0) {
        sendTo(target);
        _close(target);
    }
}

OutputRedirect::~OutputRedirect()
{
    if (saved_ >= 0) {
        std::fflush(nullptr);
        _dup2(saved_, fd_);
        _close(saved_);
    }
}

void OutputRedirect::sendTo(int target)
{
    std::fflush(nullptr);
    saved_ = _dup(fd_);
    if (saved_ >= 0 && _dup2(target, fd_) < 0) {
        _close(saved_);
        saved_ = -1;
    }
}

int createFile(const char* path, CreateMode how)
{
    std::wstring name;
    if (!wideName(path, name)) {
        return -1;
    }
    // _O_EXCL creates anew, which never follows a symbolic link and never waits.
    const int flags = how == CreateMode::exclusive ? _O_CREAT | _O_EXCL : _O_CREAT | _O_TRUNC;
    return _wopen(name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | flags, _S_IREAD | _S_IWRITE);
}

int openRegularFile(const char* path)
{
    std::wstring name;
    if (!wideName(path, name)) {
        return -1;
    }
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; a device (CON, NUL, COM1) or a
    // pipe opens, and is told apart by its type.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoOfLastError();
        return -1;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        errno = EISDIR;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
    }
    return fd;
}

bool replaceableName(const char* path)
{
    std::wstring name;
    if (!wideName(path, name)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return true;  // a symbolic link: the rename replaces the link, not what it points to
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    const HANDLE file = queryHandle(name);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

bool replaceFile(const char* from, const char* to)
{
    std::wstring source;
    std::wstring target;
    if (!wideName(from, source) || !wideName(to, target)) {
        return false;
    }
    // msvcrt's rename fails on a name that exists; this one replaces it in one step.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        errno = errnoOfLastError();
        return false;
    }
    return true;
}

bool removeFile(const char* path)
{
    std::wstring name;
    return wideName(path, name) && _wunlink(name.c_str()) == 0;
}

bool makeDirectory(const char* path)
{
    std::wstring name;
    return wideName(path, name) && (_wmkdir(name.c_str()) == 0 || errno == EEXIST);
}

bool directoryNames(const char* path, std::vector<std::string>& names)
{
    std::wstring name;
    if (!wideName(path, name)) {
        return false;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE found = FindFirstFileW((name + L"\\*").c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) {
        errno = errnoOfLastError();
        return false;
    }
    do {
        const std::string utf8 = utf8Name(entry.cFileName);
        if (utf8 != "." && utf8 != "..") {
            names.push_back(utf8);
        }
    } while (FindNextFileW(found, &entry) != 0);
    FindClose(found);
    return true;
}

bool syncFile(int fd)
{
    return _commit(fd) == 0;
}

int processId()
{
    return static_cast<int>(GetCurrentProcessId());
}
