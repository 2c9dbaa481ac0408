#include "window/display_colour_win32.h"

#include <cstdio>
#include <cwchar>

#include "image/colour/colour_conversion.h"
#include "image/decode/file_bytes.h"

namespace {

// Display profiles are a few kilobytes, calibrated ones with tables a few
// megabytes; a file far beyond that is not read.
constexpr uint64_t kLargestProfile = 64u << 20;

// The last profile read, by its path: every window on the same monitor names
// the same one, and each picture's load asks for it.  Windows live on the
// program's one thread.
struct CachedDisplay {
  wchar_t path[MAX_PATH + 1] = {};
  DisplayColour colour;
};
CachedDisplay cached;

// The profile's path, or false when the system names none (or one longer than
// MAX_PATH, which the colour folder's names never are).
bool profilePath(HWND window, wchar_t (&path)[MAX_PATH + 1]) {
  HDC dc = GetDC(window);
  if (!dc) return false;
  DWORD length = MAX_PATH + 1;
  const bool named = GetICMProfileW(dc, &length, path) && path[0];
  ReleaseDC(window, dc);
  return named;
}

// Windows (and Wine) name their own sRGB profile for a display that has none
// of its own: known by its name, it is not read, so a program that opens only
// sRGB pictures on such a display never touches a profile file.
bool isSystemSrgbProfile(const wchar_t* path) {
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return _wcsicmp(slash ? slash + 1 : path, L"sRGB Color Space Profile.icm") == 0;
}

DisplayColour readDisplayColour(const wchar_t* path) {
  if (isSystemSrgbProfile(path)) return {};
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &attributes)) return {};
  if ((uint64_t{attributes.nFileSizeHigh} << 32 | attributes.nFileSizeLow) > kLargestProfile) {
    std::fprintf(stderr, "colour: the display's profile is too large: it is taken as sRGB\n");
    return {};
  }
  std::FILE* file = _wfopen(path, L"rb");
  if (!file) return {};
  size_t size = 0;
  const FileBytes bytes = readStreamBytes(file, size);
  std::fclose(file);
  return bytes ? displayColourFrom(bytes.get(), size) : DisplayColour{};
}

}  // namespace

const DisplayColour& displayColourOf(HWND window) {
  wchar_t path[MAX_PATH + 1] = {};
  if (!profilePath(window, path)) path[0] = 0;
  if (std::wcscmp(path, cached.path) != 0) {
    std::wcscpy(cached.path, path);
    cached.colour = path[0] ? readDisplayColour(path) : DisplayColour{};
  }
  return cached.colour;
}
