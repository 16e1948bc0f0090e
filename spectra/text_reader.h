#pragma once

// Reading the input files: bytes in large blocks, white space and names.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tellmar {

constexpr int END_OF_TEXT = -1;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
/// An open file that is closed when it goes out of scope, on every path.
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

/// Writes " Failed to open file: NAME " and ends the run with status 1.
[[noreturn]] void fail_to_open(std::string_view name);
/// Writes " Failed to write file: NAME " and ends the run with status 1.
[[noreturn]] void fail_to_write(std::string_view name);

/// Space, tab, line feed, vertical tab, form feed and carriage return.
[[nodiscard]] constexpr bool is_space(int c) noexcept {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

/// A forward reader over a file, read in blocks, or over text already in memory.
/// Binary: every byte comes through unchanged, a carriage return included.
struct TextReader {
  /// The most a file's block holds. 128 KiB: a PSD file of 2000 pairs in the widest usual
  /// style (33 bytes a line) comes in one read.
  static constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 17;
  /// Zero bytes after the data in a file's block. Zero is neither white space nor part of a
  /// number, so a scan over the block stops at the end of its data by itself, and reading eight
  /// bytes at once at any position up to the end stays inside the block.
  static constexpr std::size_t PADDING = 16;

  explicit TextReader(std::string_view text) noexcept;
  /// Reads `file` at most `block_size` bytes at a time; requires 1 <= block_size <= BLOCK_SIZE
  /// (smaller blocks only to test numbers across block ends).
  explicit TextReader(std::FILE* file, std::size_t block_size = BLOCK_SIZE) noexcept;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  /// The next byte (0 to 255) without taking it, or `END_OF_TEXT`.
  [[nodiscard]] int peek() { return next != end ? static_cast<unsigned char>(*next) : refill(); }
  /// Takes the byte `peek` showed; requires that it was not `END_OF_TEXT`.
  void advance() noexcept { ++next; }
  /// Takes the white space ahead, across blocks.
  void skip_space() {
    if (padded()) {
      // The padding stops the scan at the end of the data; only there is more to do.
      while (is_space(static_cast<unsigned char>(*next))) ++next;
      if (next != end) return;
    }
    do {
      while (next != end && is_space(static_cast<unsigned char>(*next))) ++next;
    } while (next == end && refill() != END_OF_TEXT);
  }
  /// The bytes ahead in memory, at least `wanted` of them unless the text ends sooner (for
  /// `wanted` up to the block size); reads more and moves what is left to the block's start as
  /// needed.
  [[nodiscard]] std::string_view window(std::size_t wanted) {
    const auto available = static_cast<std::size_t>(end - next);
    if (available < wanted && !exhausted) return read_window(available);
    return {next, available};
  }
  /// True when nothing follows the bytes in memory: a window then runs to the end of the text.
  [[nodiscard]] bool complete() const noexcept { return exhausted; }
  /// True for a file's reader: at least `PADDING` zero bytes follow `ahead_end()`.
  [[nodiscard]] bool padded() const noexcept { return file != nullptr; }
  /// The bytes in memory: from the next byte to the end of the data read so far.
  [[nodiscard]] const char* ahead() const noexcept { return next; }
  [[nodiscard]] const char* ahead_end() const noexcept { return end; }
  /// Takes `count` bytes of the window.
  void skip(std::size_t count) noexcept { next += count; }
  /// Bytes taken so far.
  [[nodiscard]] std::uint64_t offset() const noexcept {
    return taken_before + static_cast<std::uint64_t>(next - block_begin);
  }
  /// True once reading the file failed (a directory, an I/O error); it then reads as ended.
  [[nodiscard]] bool failed() const noexcept { return read_failed; }

 private:
  int refill();
  void read_block(std::size_t kept);
  std::string_view read_window(std::size_t kept);

  std::FILE* file = nullptr;
  std::size_t block_size = BLOCK_SIZE;
  const char* block_begin = nullptr;
  const char* next = nullptr;
  const char* end = nullptr;
  std::uint64_t taken_before = 0;
  bool exhausted = false;
  bool read_failed = false;
  std::array<char, BLOCK_SIZE + PADDING> block;
};

/// One name of the list file. Names can be any length in the file; reading one stops a byte past
/// the text kept for messages and paths, so that no input (an endless token) costs more memory or
/// time than that.
struct Name {
  std::string text;          // at most `NAME_TEXT_CAP` bytes
  std::uint64_t length = 0;  // bytes in the name, or `NAME_TEXT_CAP` + 1 for a longer one
};
constexpr std::size_t NAME_TEXT_CAP = 256;

/// Skips white space and reads the following run of other bytes into `name`, stopping after
/// `NAME_TEXT_CAP` + 1 bytes of it. Returns false at the end of the text.
bool read_name(TextReader& in, Name& name);

}  // namespace tellmar
