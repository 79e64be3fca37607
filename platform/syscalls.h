// The operating-system calls that can fail part way through an action, in
// one table. Platform code calls them through `sys::` instead of directly.
// A build with TAVRINE_FAULT_INJECTION (tests only) reads each call from a
// table that a test may change to make the system fail on cue; other
// builds call the system directly and the table does not exist.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <wininet.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace tav::platform::sys {

#ifdef _WIN32
struct Calls {
  HANDLE(WINAPI* createFileW)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* readFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* moveFileExW)(LPCWSTR, LPCWSTR, DWORD);
  int(WINAPI* shFileOperationW)(LPSHFILEOPSTRUCTW);
  BOOL(WINAPI* internetReadFile)(HINTERNET, LPVOID, DWORD, LPDWORD);
  BOOL(WINAPI* internetWriteFile)(HINTERNET, LPCVOID, DWORD, LPDWORD);
};
#else
struct Calls {
  int (*open)(const char*, int, ...);
  ssize_t (*read)(int, void*, size_t);
  ssize_t (*write)(int, const void*, size_t);
  off_t (*lseek)(int, off_t, int);
  int (*ftruncate)(int, off_t);
  int (*rename)(const char*, const char*);
  int (*fsync)(int);
  int (*statvfs)(const char*, struct statvfs*);
};
#endif

#ifdef TAVRINE_FAULT_INJECTION
// The table in use; a test changes entries and puts back `systemCalls()`.
Calls& calls();
// The table of the real system calls.
const Calls& systemCalls();
#define TAVRINE_SYS(name, real) (::tav::platform::sys::calls().name)
#else
#define TAVRINE_SYS(name, real) (real)
#endif

#ifdef _WIN32
inline HANDLE createFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                          DWORD disposition, DWORD flags, HANDLE tmpl) {
  return TAVRINE_SYS(createFileW, ::CreateFileW)(path, access, share, sa, disposition, flags, tmpl);
}
inline BOOL readFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED ov) {
  return TAVRINE_SYS(readFile, ::ReadFile)(h, buffer, count, read, ov);
}
inline BOOL writeFile(HANDLE h, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED ov) {
  return TAVRINE_SYS(writeFile, ::WriteFile)(h, bytes, count, written, ov);
}
inline BOOL moveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return TAVRINE_SYS(moveFileExW, ::MoveFileExW)(from, to, flags);
}
inline int shFileOperationW(LPSHFILEOPSTRUCTW op) {
  return TAVRINE_SYS(shFileOperationW, ::SHFileOperationW)(op);
}
inline BOOL internetReadFile(HINTERNET h, LPVOID buffer, DWORD count, LPDWORD read) {
  return TAVRINE_SYS(internetReadFile, ::InternetReadFile)(h, buffer, count, read);
}
inline BOOL internetWriteFile(HINTERNET h, LPCVOID bytes, DWORD count, LPDWORD written) {
  return TAVRINE_SYS(internetWriteFile, ::InternetWriteFile)(h, bytes, count, written);
}
#else
inline int open(const char* path, int flags, mode_t mode = 0) {
  return TAVRINE_SYS(open, ::open)(path, flags, mode);
}
inline ssize_t read(int fd, void* buffer, size_t count) {
  return TAVRINE_SYS(read, ::read)(fd, buffer, count);
}
inline ssize_t write(int fd, const void* bytes, size_t count) {
  return TAVRINE_SYS(write, ::write)(fd, bytes, count);
}
inline off_t lseek(int fd, off_t offset, int whence) {
  return TAVRINE_SYS(lseek, ::lseek)(fd, offset, whence);
}
inline int ftruncate(int fd, off_t length) {
  return TAVRINE_SYS(ftruncate, ::ftruncate)(fd, length);
}
inline int rename(const char* from, const char* to) {
  return TAVRINE_SYS(rename, ::rename)(from, to);
}
inline int fsync(int fd) { return TAVRINE_SYS(fsync, ::fsync)(fd); }
inline int statvfs(const char* path, struct statvfs* out) {
  return TAVRINE_SYS(statvfs, ::statvfs)(path, out);
}
#endif

#undef TAVRINE_SYS

}  // namespace tav::platform::sys
