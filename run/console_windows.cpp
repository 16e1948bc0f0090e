// The platform's part on Windows. The key read uses the console's own input, through the C
// runtime's single-key read.

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "run/console.h"

namespace tellmar {
namespace {

// The console's own input, or nothing when the process has none; redirected standard input does
// not count, since the key comes from the console itself.
struct ConsoleInput {
  ConsoleInput()
      : handle(CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr)) {}
  ~ConsoleInput() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  [[nodiscard]] bool is_console() const {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
  }

  HANDLE handle;
};

bool is_low_surrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A character beyond 16 bits (an emoji) comes as two UTF-16 halves, each a key of its own: drop
// the second half, and the key releases before it, which the key read ignores anyway.
void drop_second_half(HANDLE input) {
  INPUT_RECORD record;
  DWORD count = 0;
  while (PeekConsoleInputW(input, &record, 1, &count) != 0 && count == 1 &&
         record.EventType == KEY_EVENT &&
         (record.Event.KeyEvent.bKeyDown == FALSE ||
          is_low_surrogate(record.Event.KeyEvent.uChar.UnicodeChar))) {
    ReadConsoleInputW(input, &record, 1, &count);
  }
}

}  // namespace

int read_key() {
  const ConsoleInput input;
  if (!input.is_console()) return 0;  // no console: nobody to wait for
  const int key = _getch();
  // Arrow and function keys come as 0 or 224 and a second code: take that too, so it does not
  // answer the next prompt.
  if (key == 0 || key == 0xE0) (void)_getch();
  drop_second_half(input.handle);
  return key;
}

void fill_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    // A descriptor without a handle at all is closed; one the runtime keeps for a missing
    // console (-2) is taken and stays so.
    if (_get_osfhandle(fd) != -1 || errno != EBADF) continue;
    const int null_device = _open("NUL", _O_RDWR | _O_BINARY);
    if (null_device >= 0 && null_device != fd) {
      _dup2(null_device, fd);
      _close(null_device);
    }
  }
}

bool is_regular_file(std::FILE* file) {
  struct _stat64 info {};
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

std::FILE* open_regular_file(const char* path) {
  std::FILE* const file = std::fopen(path, "rb");
  if (file != nullptr && !is_regular_file(file)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace tellmar
