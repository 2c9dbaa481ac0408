#include "image/decode/system_codecs_win32.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/allocation.h"

namespace {

// The converted rows are fetched a band at a time, never the whole picture.
constexpr uint64_t kBandBytes = uint64_t{1} << 20;

// Holds one COM reference and releases it, so that no early return leaks one.
template <typename Interface>
class ComOwner {
 public:
  ComOwner() = default;
  ~ComOwner() {
    if (object_) object_->Release();
  }
  ComOwner(const ComOwner&) = delete;
  ComOwner& operator=(const ComOwner&) = delete;

  // The slot a call that makes the object writes into; used while empty.
  Interface** out() { return &object_; }
  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }

 private:
  Interface* object_ = nullptr;
};

// True, after a line on stderr saying what could not be done, when result is a failure.
bool failed(HRESULT result, const char* what) {
  if (SUCCEEDED(result)) return false;
  std::fprintf(stderr, "system codecs: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
  return true;
}

// COM on the program's one thread, started at the first use and kept.  Already
// started multithreaded by someone else serves the imaging component as well.
bool comStarted() {
  static const bool started = [] {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return result == RPC_E_CHANGED_MODE || !failed(result, "COM does not start");
  }();
  return started;
}

// path from the system's code page to UTF-16, or nothing when memory is short
// or, after a line on stderr, when a byte does not belong to the code page.
std::unique_ptr<wchar_t, BlockRelease> widePath(const char* path) {
  const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (count <= 0) {
    std::fprintf(stderr, "system codecs: the name %s is not in the system's code page\n", path);
    return nullptr;
  }
  std::unique_ptr<wchar_t, BlockRelease> wide(static_cast<wchar_t*>(allocateBlock(size_t(count) * sizeof(wchar_t))));
  if (wide && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide.get(), count) != count)
    wide.reset();
  return wide;
}

// Gives the image its alpha plane at row y, the first with a pixel that is not
// opaque; every row above was opaque.
bool startAlpha(RasterImage* image, int32_t y) {
  if (!allocateAlpha(image)) return false;
  std::memset(image->alpha, 0xff, size_t(y) * size_t(rowStride(image->header.biWidth, 8)));
  return true;
}

// Splits one row of blue, green, red, alpha into image row y and, once the
// picture has shown a pixel that is not opaque, its alpha row.  False when
// memory for the alpha plane is short.
bool placeRow(const uint8_t* source, RasterImage* image, int32_t y) {
  const auto width = size_t(image->header.biWidth);
  uint8_t* row = image->rows[y];
  bool opaque = true;
  for (size_t x = 0; x < width; ++x) {
    std::memcpy(row + 3 * x, source + 4 * x, 3);
    opaque &= source[4 * x + 3] == 0xff;
  }
  if (opaque && !image->alpha) return true;
  if (!image->alpha && !startAlpha(image, y)) return false;
  uint8_t* alpha = alphaRow(image, y);
  for (size_t x = 0; x < width; ++x) alpha[x] = source[4 * x + 3];
  return true;
}

// The converted frame as a new image, or nothing after a line on stderr.
RasterImage* readConverted(IWICBitmapSource* source) {
  UINT frameWidth = 0, frameHeight = 0;
  if (failed(source->GetSize(&frameWidth, &frameHeight), "the frame has no size")) return nullptr;
  if (frameWidth == 0 || frameHeight == 0 || frameWidth > INT32_MAX || frameHeight > INT32_MAX) {
    std::fprintf(stderr, "system codecs: a frame of %u x %u pixels\n", frameWidth, frameHeight);
    return nullptr;
  }
  const auto width = int32_t(frameWidth), height = int32_t(frameHeight);
  const uint64_t bandStride = 4 * uint64_t{frameWidth};
  const auto bandRows = int32_t(std::clamp<uint64_t>(kBandBytes / bandStride, 1, frameHeight));
  const uint64_t bandBytes = uint64_t(bandRows) * bandStride;
  // Only the pixels tell whether the alpha plane comes, so the bound counts it.
  // The codec's own memory is beyond our reach and our count.
  if (!decodeFitsLimit({width, height, 24, true, bandBytes})) return nullptr;

  RasterImageOwner image(newPicture(width, height, 24, false));
  // Within the bound just checked, so the band's sizes fit a UINT.
  std::unique_ptr<uint8_t, BlockRelease> band(static_cast<uint8_t*>(allocateBlock(size_t(bandBytes))));
  if (!image || !band) return nullptr;
  for (int32_t top = 0; top < height; top += bandRows) {
    const int32_t rows = std::min(bandRows, height - top);
    const WICRect area = {0, top, width, rows};
    const HRESULT result = source->CopyPixels(&area, UINT(bandStride), UINT(uint64_t(rows) * bandStride), band.get());
    // Whole rows delivered before the damage are kept, as for a cut JPEG.
    if (failed(result, "the codec delivers no more rows")) return top > 0 ? image.release() : nullptr;
    for (int32_t r = 0; r < rows; ++r)
      if (!placeRow(band.get() + size_t(r) * size_t(bandStride), image.get(), top + r)) return nullptr;
  }
  return image.release();
}

}  // namespace

RasterImage* loadWithSystemCodecs(const char* path) {
  if (!comStarted()) return nullptr;
  const auto wide = widePath(path);
  if (!wide) return nullptr;
  // A factory per call: kept for the program's life it saves about 0.05 ms a
  // call under Wine, too little to hold a COM object past its use.
  ComOwner<IWICImagingFactory> factory;
  ComOwner<IWICBitmapDecoder> decoder;
  ComOwner<IWICBitmapFrameDecode> frame;
  ComOwner<IWICFormatConverter> converter;
  if (failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out())),
             "no imaging factory") ||
      failed(factory->CreateDecoderFromFilename(wide.get(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                decoder.out()),
             "no codec reads the file") ||
      failed(decoder->GetFrame(0, frame.out()), "no first frame") ||
      failed(factory->CreateFormatConverter(converter.out()), "no format converter") ||
      failed(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom),
             "the frame does not convert to 32-bit BGRA"))
    return nullptr;
  return readConverted(converter.get());
}
