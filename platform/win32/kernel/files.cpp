// File handles: CreateFileA over open(2), with the Win32 dispositions and the sharing
// rules enforced among the handles of this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "win32/kernel/host_path.h"
#include "winbase.h"

namespace {

// One open handle; the HANDLE the program holds is this object's address. The device and inode
// identify the file itself, so sharing is checked even between handles opened through different
// paths or links.
struct FileObject {
    int fd = -1;
    DWORD access = 0;  // GENERIC_READ / GENERIC_WRITE
    DWORD share = 0;   // FILE_SHARE_...
    dev_t device = 0;
    ino_t inode = 0;
};

// The handles now open, guarded by the mutex. A HANDLE is compared with this set as a plain
// address before anything is read through it, so an unknown value gives an error instead of a bad
// access.
struct FileTable {
    std::mutex mutex;
    std::unordered_set<FileObject*> open;
};

FileTable& Files()
{
    static FileTable table;
    return table;
}

// The object behind a handle, or null (with the last error set) when it is not one of ours.
FileObject* Lookup(HANDLE handle)
{
    FileTable& table = Files();
    std::lock_guard lock(table.mutex);
    auto found = table.open.find(static_cast<FileObject*>(handle));
    if (found == table.open.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return *found;
}

// Checks both directions: the access of each handle must be allowed by the share mode of the
// other. If one handle reads with FILE_SHARE_READ only, a second open for GENERIC_WRITE conflicts
// whatever it shares itself, because the first does not share writing.
bool SharingConflict(const FileObject& a, const FileObject& b)
{
    auto denies = [](const FileObject& opener, const FileObject& holder) {
        return ((opener.access & GENERIC_READ) && !(holder.share & FILE_SHARE_READ)) ||
               ((opener.access & GENERIC_WRITE) && !(holder.share & FILE_SHARE_WRITE));
    };
    return denies(a, b) || denies(b, a);
}

// Returns FALSE so that BOOL functions can fail in one statement; functions with another failure
// value ignore the result and return their own.
BOOL FailWithErrno(int error)
{
    SetLastError(platform::kernel::Win32ErrorFromErrno(error));
    return FALSE;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/)
{
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    constexpr DWORD kGenericAll = 0x10000000;
    // Only the two generic bits are kept. They choose the open(2) mode here and are stored in the
    // handle for the later checks in Transfer.
    DWORD access = dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE);
    if (dwDesiredAccess & kGenericAll)
        access = GENERIC_READ | GENERIC_WRITE;

    // Close-on-exec keeps the descriptor from leaking into a program started by this process.
    int flags = O_CLOEXEC;
    if (access == (GENERIC_READ | GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access == GENERIC_WRITE)
        flags |= O_WRONLY;
    else if (access == GENERIC_READ)
        flags |= O_RDONLY;
    else
        flags |= O_PATH;  // attributes only: neither read nor write

    bool create = false, mustCreate = false, truncate = false;
    switch (dwCreationDisposition) {
    case CREATE_NEW: create = mustCreate = true; break;
    case CREATE_ALWAYS: create = truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: create = true; break;
    case TRUNCATE_EXISTING:
        if (!(access & GENERIC_WRITE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        truncate = true;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // The stored access stays 0 here, so ReadFile still refuses the handle although its descriptor
    // is now readable.
    if (create && !(access & GENERIC_WRITE) && (flags & O_PATH)) {
        flags = (flags & ~O_PATH) | O_RDONLY;  // O_PATH cannot create
    }

    std::string path = platform::kernel::ToHostPath(lpFileName);
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    bool existed = true;
    int fd = -1;
    if (create) {
        // O_EXCL makes the kernel report whether this very call created the file, which a separate
        // existence test could not do without a race. The answer decides the truncation, the
        // clean-up after a conflict and the final last error. With OPEN_ALWAYS on an existing file
        // this open fails with EEXIST and the plain open below takes over.
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0)
            existed = false;
        else if (errno == EEXIST && mustCreate) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
    }
    // Reached when no creation was asked for or when it failed. In the second case the errno of
    // this open is the one reported.
    if (fd < 0 && existed)
        fd = open(path.c_str(), flags);
    if (fd < 0) {
        SetLastError(platform::kernel::Win32ErrorFromErrno(errno, path));
        return INVALID_HANDLE_VALUE;
    }

    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);  // a folder never opens as a file
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    // The table owns the object from the insertion below until CloseHandle removes and deletes it.
    auto* file = new FileObject{fd, access, dwShareMode, info.st_dev, info.st_ino};
    {
        FileTable& table = Files();
        // The conflict check and the insertion share one lock; otherwise two threads could both
        // pass the check and then both hold conflicting handles.
        std::lock_guard lock(table.mutex);
        for (const FileObject* other : table.open) {
            if (other->device == file->device && other->inode == file->inode && SharingConflict(*file, *other)) {
                close(fd);
                delete file;
                // Only a file that this call created is removed again; one that existed before
                // stays.
                if (!existed)
                    unlink(path.c_str());
                SetLastError(ERROR_SHARING_VIOLATION);
                return INVALID_HANDLE_VALUE;
            }
        }
        table.open.insert(file);
    }
    // Truncation waits until the sharing check has passed, which is why O_TRUNC is not among the
    // flags: a refused open must leave the contents intact. errno is saved first because
    // CloseHandle may change it.
    if (truncate && existed && ftruncate(fd, 0) != 0) {
        int error = errno;
        CloseHandle(file);
        SetLastError(platform::kernel::Win32ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    // Success also sets the last error: with CREATE_ALWAYS and OPEN_ALWAYS it is how the caller
    // learns that the file was already there.
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

namespace {

// The common body of ReadFile and WriteFile: checks the handle and its access, seeks to
// an overlapped offset, and moves the bytes with `io` (read or write) until all are moved,
// the file ends (reads) or an error stops it; the count moved so far is reported either way.
template <typename Bytes, typename Io>
BOOL Transfer(HANDLE hFile, DWORD access, Bytes* buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped,
              Io io)
{
    // Cleared before any check, so every early failure reports 0 bytes.
    if (moved)
        *moved = 0;
    FileObject* file = Lookup(hFile);
    if (!file)
        return FALSE;
    if (!(file->access & access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (overlapped) {
        // The two halves form one 64-bit offset: OffsetHigh 1 and Offset 16 give 4294967312. The
        // seek moves the handle's own position, so a later call without an OVERLAPPED continues
        // where this transfer ended.
        off_t offset =
            static_cast<off_t>((static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
        if (lseek(file->fd, offset, SEEK_SET) < 0)
            return FailWithErrno(errno);
    }
    DWORD total = 0;
    // One read or write may move fewer bytes than asked. With count 100, a read of 60 bytes
    // followed by one of 0 ends the loop with total 60 and returns TRUE.
    while (total < count) {
        ssize_t done = io(file->fd, buffer + total, count - total);
        if (done < 0) {
            // A signal interrupted the call before it moved anything, so the same range is tried
            // again.
            if (errno == EINTR)
                continue;
            int error = errno;
            if (moved)
                *moved = total;
            return FailWithErrno(error);
        }
        if (done == 0)
            break;  // end of file: success with fewer bytes
        total += static_cast<DWORD>(done);
    }
    if (moved)
        *moved = total;
    if (overlapped)
        overlapped->InternalHigh = total;
    return TRUE;
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped)
{
    return Transfer(hFile, GENERIC_READ, static_cast<char*>(lpBuffer), nNumberOfBytesToRead, lpNumberOfBytesRead,
                    lpOverlapped, [](int fd, char* at, DWORD n) { return read(fd, at, n); });
}

// The const buffer type is why Transfer takes the byte type as a template parameter: reads and
// writes share its body without a cast that drops const.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped)
{
    return Transfer(hFile, GENERIC_WRITE, static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite,
                    lpNumberOfBytesWritten, lpOverlapped,
                    [](int fd, const char* at, DWORD n) { return write(fd, at, n); });
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    FileObject* file = Lookup(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat info {};
    if (fstat(file->fd, &info) != 0) {
        FailWithErrno(errno);
        return INVALID_FILE_SIZE;
    }
    // The size is split into halves: 0x100000005 stores 1 in the high part and returns 5. A caller
    // that passes no high part receives the low 32 bits alone.
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);  // tells a size whose low part is 0xFFFFFFFF from a failure
    return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    FileObject* file = Lookup(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high part, both halves form one signed 64-bit distance: high -1 and low -4 give -4.
    // The low half goes through uint32_t so that its sign does not spread over the high half.
    // Without a high part, the low half is itself the signed distance.
    std::int64_t distance = lpDistanceToMoveHigh
                                ? static_cast<std::int64_t>((static_cast<std::uint64_t>(
                                                                 static_cast<std::uint32_t>(*lpDistanceToMoveHigh))
                                                             << 32) |
                                                            static_cast<std::uint32_t>(lDistanceToMove))
                                : static_cast<std::int64_t>(lDistanceToMove);
    // The starting point of the move; -1 marks a failed system call whose errno is still to be
    // reported.
    std::int64_t base = 0;
    switch (dwMoveMethod) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat info {};
        base = fstat(file->fd, &info) == 0 ? info.st_size : -1;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        FailWithErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t target = 0;
    // The absolute target is worked out and checked before the file position moves, so a rejected
    // move changes nothing. From position 10, a distance of -20 gives -10 and ERROR_NEGATIVE_SEEK;
    // a sum beyond 64 bits gives the same error.
    if (__builtin_add_overflow(base, distance, &target) || target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (!lpDistanceToMoveHigh && target > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);  // the position would not fit the 32-bit result
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        FailWithErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
    // When a high part is used, a valid low part can equal INVALID_SET_FILE_POINTER; the cleared
    // last error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

// The handle leaves the table under the lock before it is closed and deleted. Of two threads
// closing the same handle, one finds it and the other gets ERROR_INVALID_HANDLE, so the object is
// deleted once.
BOOL WINAPI CloseHandle(HANDLE hObject)
{
    FileObject* file = nullptr;
    {
        FileTable& table = Files();
        std::lock_guard lock(table.mutex);
        auto found = table.open.find(static_cast<FileObject*>(hObject));
        if (found == table.open.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        file = *found;
        table.open.erase(found);
    }
    close(file->fd);
    delete file;
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = platform::kernel::ToHostPath(lpFileName);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        SetLastError(platform::kernel::Win32ErrorFromErrno(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Asks whether this process may write, not what the mode bits say, so the answer depends on
    // the user running the program. A read-only file system also gives the attribute.
    if (access(path.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    // A leading dot marks a hidden name, as on POSIX systems: "/a/.cfg" is hidden, while "." and
    // ".." are folders and not hidden names. A path ending in a slash leaves an empty name, which
    // is not hidden either.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it stands in when no other attribute applies.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}
