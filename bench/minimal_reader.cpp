// The yardstick of the whole-run benchmark: the least a run of tellmar has to do. It reads
// files.in and each PSD file listed there whole, with one read into one buffer, parses the pairs
// with std::from_chars and keeps, per point index, the running sum of the amplitudes and the
// lowest and highest frequency. No iostreams, no stored set, no result files: a checksum on
// standard output keeps the work from being optimised away. POSIX only, like the bench script.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t MAX_POINTS = 2000;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The whole file in `buffer` (grown as needed) with one read for a file that fits; false when it
// cannot be opened or read.
bool read_whole(const char* name, std::vector<char>& buffer, std::size_t& size) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return false;
  }
  // One byte more than the file, so that the first read sees the end too.
  const auto wanted = static_cast<std::size_t>(info.st_size) + 1;
  if (buffer.size() < wanted) buffer.resize(wanted);
  size = 0;
  for (;;) {
    const ssize_t count = read(fd, buffer.data() + size, buffer.size() - size);
    if (count < 0) {
      close(fd);
      return false;
    }
    if (count == 0) break;
    size += static_cast<std::size_t>(count);
    if (size == buffer.size()) buffer.resize(buffer.size() * 2);
  }
  close(fd);
  return true;
}

const char* skip_space(const char* p, const char* end) {
  while (p != end && is_space(*p)) ++p;
  return p;
}

}  // namespace

int main() {
  std::vector<char> list;
  std::size_t list_size = 0;
  if (!read_whole("files.in", list, list_size)) return 1;
  std::vector<char> text;
  std::array<double, MAX_POINTS> amplitude_sum{};
  std::array<double, MAX_POINTS> lowest{};
  std::array<double, MAX_POINTS> highest{};
  lowest.fill(std::numeric_limits<double>::infinity());
  highest.fill(-std::numeric_limits<double>::infinity());
  std::size_t numbers = 0;
  const char* const list_end = list.data() + list_size;
  for (const char* p = skip_space(list.data(), list_end); p != list_end;
       p = skip_space(p, list_end)) {
    const char* const name_begin = p;
    while (p != list_end && !is_space(*p)) ++p;
    const std::string name(name_begin, p);
    std::size_t size = 0;
    if (!read_whole(name.c_str(), text, size)) return 1;
    const char* q = text.data();
    const char* const end = q + size;
    for (std::size_t point = 0; point < MAX_POINTS; ++point) {
      double frequency = 0;
      double amplitude = 0;
      q = skip_space(q, end);
      const auto first = std::from_chars(q, end, frequency);
      if (first.ec != std::errc()) break;
      q = skip_space(first.ptr, end);
      const auto second = std::from_chars(q, end, amplitude);
      if (second.ec != std::errc()) break;
      q = second.ptr;
      lowest[point] = std::min(lowest[point], frequency);
      highest[point] = std::max(highest[point], frequency);
      amplitude_sum[point] += amplitude;
      numbers += 2;
    }
  }
  double checksum = 0;
  for (std::size_t point = 0; point < MAX_POINTS; ++point) {
    if (lowest[point] <= highest[point])
      checksum += amplitude_sum[point] + highest[point] - lowest[point];
  }
  std::printf("%zu numbers, checksum %.17g\n", numbers, checksum);
  return 0;
}
