// Every allocation fails in turn: each operation runs once counting the
// requests it makes through the allocation door (the decoders', the shape
// code's, the JPEG and PNG libraries', libjxl's records, Little CMS's and, in
// this program, every operator new), then once for every k with the k-th refused.  Each refused run must
// end in the operation's own failure result with nothing left allocated, and
// the first run that refuses nothing must give the normal result.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/viewer_app.h"
#include "image/allocation.h"
#include "image/colour/cmyk_conversion.h"
#include "image/colour/colour_conversion.h"
#include "image/decode/bmp_loader.h"
#include "image/decode/gif_decoder.h"
#include "image/decode/heif_loader.h"
#include "image/decode/ico_loader.h"
#include "image/image_reduction.h"
#include "image/orientation.h"
#include "image/decode/jpeg_loader.h"
#include "image/decode/picture_loader.h"
#include "image/decode/jxl_loader.h"
#include "image/decode/png_loader.h"
#include "image/decode/tiff_loader.h"
#include "image/decode/webp_loader.h"
#include "shape/pixel_region.h"
#include "shape/wregion.h"
#include "support/box_gif.h"
#include "support/colour_files.h"
#include "support/counted_new.h"
#include "support/dib_files.h"
#include "support/fake_window_system.h"
#include "support/jxl_files.h"
#include "support/mask_fixtures.h"
#include "support/png_files.h"
#include "support/raster_image_ptr.h"
#include "support/scratch_dir.h"
#include "support/tiff_files.h"
#include "support/tool_runner.h"

namespace {

const std::string kPatternJpeg = VEMLO_SOURCE_DIR "/tests/fixtures/jpeg/pattern.jpg";

// A picture's size, depth and a hash of its rows without their padding, and
// of its alpha plane when it has one.
std::string describe(const RasterImage* image) {
  if (!image) return "nothing";
  uint32_t hash = 2166136261u;
  const int32_t rowBytes = image->header.biWidth * image->header.biBitCount / 8;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < rowBytes; ++x) hash = (hash ^ image->rows[y][x]) * 16777619u;
  for (int32_t y = 0; image->alpha && y < image->height; ++y)
    for (int32_t x = 0; x < image->header.biWidth; ++x) hash = (hash ^ alphaRow(image, y)[x]) * 16777619u;
  return std::to_string(image->header.biWidth) + "x" + std::to_string(image->height) + "x" +
         std::to_string(image->header.biBitCount) + (image->alpha ? " with alpha " : " ") + std::to_string(hash);
}

std::string describe(const PixelRegion* region) {
  if (!region) return "no region";
  return std::to_string(region->pixelCount()) + " pixels in rows " + std::to_string(region->top()) +
         ".." + std::to_string(region->bottom());
}

// Runs the trial with nothing refused, then with each request refused in turn;
// prepare and finish run uncounted, finish describes the result and releases
// it with whatever prepare made.  Returns the number of requests the operation makes.
template <typename Prepare, typename Run, typename Finish, typename IsFailure>
uint64_t refuseEachRequest(Prepare prepare, Run run, Finish finish, IsFailure isFailure) {
  testing::internal::CaptureStderr();  // the refusals' messages
  prepare();
  startAllocationCount(0);
  run();
  const uint64_t requests = allocationCount();
  const std::string normal = finish();
  EXPECT_FALSE(isFailure(normal)) << normal;
  for (uint64_t k = 1; k <= requests + 1; ++k) {
    const int64_t blocks = liveBlockCount(), objects = liveObjectCount();
    prepare();
    startAllocationCount(k);
    run();
    startAllocationCount(0);
    // Kept outside the heap, so that the description is not taken for a leak.
    char outcome[128];
    std::snprintf(outcome, sizeof outcome, "%s", finish().c_str());
    const int64_t blocksLeft = liveBlockCount() - blocks, objectsLeft = liveObjectCount() - objects;
    EXPECT_EQ(blocksLeft, 0) << "request " << k << " refused";
    EXPECT_EQ(objectsLeft, 0) << "request " << k << " refused";
    if (k <= requests) {
      // No request has a fallback: a refusal swallowed into a normal-looking
      // result would be a failure reported as success.
      EXPECT_TRUE(isFailure(outcome)) << "request " << k << " of " << requests << " refused: " << outcome;
    } else {
      EXPECT_EQ(outcome, normal);
    }
  }
  testing::internal::GetCapturedStderr();
  std::printf("%s: %llu requests\n", testing::UnitTest::GetInstance()->current_test_info()->name(),
              static_cast<unsigned long long>(requests));
  return requests;
}

auto is(const std::string& failure) {
  return [failure](const std::string& outcome) { return outcome == failure; };
}

// A picture with a hole and an island, so tracing, the tree and the region's
// holes all have work.
ImagePtr boxesPicture() {
  const auto bytes = boxesGif(48, 40, {{4, 4, 40, 34}, {44, 30, 47, 38}});
  ImagePtr picture(decodeGif(bytes.data(), bytes.size()));
  for (int32_t y = 12; y < 20; ++y)
    for (int32_t x = 12; x < 24; ++x) picture->rows[y][x] = 0;  // a hole
  return picture;
}

TEST(AllocationFailure, GifDecode) {
  const auto bytes = boxesGif(61, 23, {{3, 2, 40, 20}});
  ImagePtr image;
  refuseEachRequest([] {}, [&] { image.reset(decodeGif(bytes.data(), bytes.size())); },
                    [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
}

TEST(AllocationFailure, JpegLoad) {
  ImagePtr image;
  const uint64_t requests =
      refuseEachRequest([] {}, [&] { image.reset(loadJpeg(kPatternJpeg.c_str())); },
                        [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
  EXPECT_GT(requests, 10u);  // the library's own requests are counted too
}

// Shown as the window shows it, turned and converted as it is decoded: a
// refusal gives nothing, or the picture turned but in its stored colours when
// it is the conversion's request that was refused.
TEST(AllocationFailure, JpegView) {
  const std::string path = VEMLO_SOURCE_DIR "/tests/fixtures/jpeg/turned-6-adobe-rgb.jpg";
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  const DisplayColour srgb, likeThePicture = displayWithProfile(adobe);
  const std::string unconverted = describe(ImagePtr(loadPicture(path.c_str(), &likeThePicture)).get());
  ImagePtr image;
  refuseEachRequest([] {}, [&] { image.reset(loadPicture(path.c_str(), &srgb)); },
                    [&] { return describe(ImagePtr(std::move(image)).get()); },
                    [&](const std::string& outcome) { return outcome == "nothing" || outcome == unconverted; });
}

// A picture with its own alpha, as the PNG loader makes it.
ImagePtr alphaPicture() {
  const auto bytes = pngFile({29, 19, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Transparency::None, 0, 0, 5});
  return ImagePtr(decodePng(bytes.data(), bytes.size()));
}

// libspng takes its memory through the door too (its context, its chunk
// buffers, zlib's state), so its requests are refused in turn with ours.
TEST(AllocationFailure, PngDecode) {
  const PngLayout layouts[] = {
      {37, 11, PNG_COLOR_TYPE_RGB, 8, false, Transparency::None, 0, 0, 1},        // decoded into the rows
      {13, 9, PNG_COLOR_TYPE_PALETTE, 2, true, Transparency::None, 4, 0, 2},      // through a scratch picture
      {17, 5, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, Transparency::None, 0, 0, 3},  // a scratch row and the alpha plane
      {9, 9, PNG_COLOR_TYPE_PALETTE, 8, true, Transparency::Chunk, 200, 0, 4},    // tRNS, interlaced
  };
  for (const PngLayout& layout : layouts) {
    const auto bytes = pngFile(layout);
    ImagePtr image;
    refuseEachRequest([] {}, [&] { image.reset(decodePng(bytes.data(), bytes.size())); },
                      [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
  }
}

// A PNG with its orientation (6, in an eXIf chunk) and a Display P3 profile
// (iCCP) before its image data.
std::vector<uint8_t> pngWithMetadata() {
  const std::vector<uint8_t> png = pngFile({21, 13, PNG_COLOR_TYPE_RGB, 8, false, Transparency::None, 0, 0, 7});
  const std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> profile = matrixShaperProfile(kP3Chromaticities, {0, 0, 0});
  std::vector<uint8_t> iccp = {'p', '3', 0, 0};
  uLongf packedSize = compressBound(uLong(profile.size()));
  iccp.resize(iccp.size() + packedSize);
  EXPECT_EQ(compress(iccp.data() + 4, &packedSize, profile.data(), uLong(profile.size())), Z_OK);
  iccp.resize(4 + packedSize);
  const size_t afterHeader = chunksOf(png).at(1).offset;
  std::vector<uint8_t> file(png.begin(), png.begin() + std::ptrdiff_t(afterHeader));
  for (const auto& chunk : {pngChunk("eXIf", exif), pngChunk("iCCP", iccp)}) file.insert(file.end(), chunk.begin(), chunk.end());
  file.insert(file.end(), png.begin() + std::ptrdiff_t(afterHeader), png.end());
  return file;
}

// Asked for metadata, the loader also takes the library's inflated profile
// and its own copy of it: a refusal of either gives nothing.
TEST(AllocationFailure, PngDecodeWithMetadata) {
  const std::vector<uint8_t> file = pngWithMetadata();
  ImagePtr image;
  PictureMetadata metadata;
  // Of the last run, in which nothing is refused.
  Orientation orientation = Orientation::AsStored;
  size_t profileBytes = 0;
  refuseEachRequest([] {}, [&] { image.reset(decodePng(file.data(), file.size(), &metadata)); },
                    [&] {
                      orientation = metadata.orientation;
                      profileBytes = metadata.colour.profile.size;
                      metadata = PictureMetadata{};
                      return describe(ImagePtr(std::move(image)).get());
                    },
                    is("nothing"));
  EXPECT_EQ(orientation, Orientation::TurnClockwise);
  EXPECT_EQ(profileBytes, matrixShaperProfile(kP3Chromaticities, {0, 0, 0}).size());
}

// libwebp takes its memory with malloc, past the door: only our own requests
// (the record, its rows, the alpha plane and the scratch rows) are refused here.
TEST(AllocationFailure, WebpDecode) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 23 * 17; ++i)
    rgba.insert(rgba.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), uint8_t(i % 5 * 60)});
  uint8_t* lossy = nullptr;
  uint8_t* lossless = nullptr;
  const size_t lossySize = WebPEncodeRGBA(rgba.data(), 23, 17, 23 * 4, 80, &lossy);
  const size_t losslessSize = WebPEncodeLosslessRGBA(rgba.data(), 23, 17, 23 * 4, &lossless);
  const std::vector<uint8_t> files[] = {{lossy, lossy + lossySize}, {lossless, lossless + losslessSize}};
  WebPFree(lossy);
  WebPFree(lossless);
  for (const auto& file : files) {
    ImagePtr image;
    refuseEachRequest([] {}, [&] { image.reset(decodeWebp(file.data(), file.size())); },
                      [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
  }
}

// The BMP and icon loaders take the record, its rows and the alpha plane; an
// icon's PNG entry, larger than its DIB, adds libspng's requests.
TEST(AllocationFailure, BmpAndIconDecode) {
  DibPicture alpha = noisePicture(124, 9, 7, 32, 1);
  alpha.compression = 3;  // bit fields
  alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  IconEntry dib{13, 6, 0, 1, 4, iconDib(noisePicture(40, 13, 6, 4, 2), [](int32_t x, int32_t) { return x % 2; })};
  IconEntry png{20, 10, 0, 1, 32, pngFile({20, 10, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Transparency::None, 0, 0, 3})};
  const struct {
    RasterImage* (*decode)(const uint8_t*, size_t);
    std::vector<uint8_t> file;
  } files[] = {
      {decodeBmp, bmpFile(noisePicture(40, 11, 5, 8, 4))},
      {decodeBmp, bmpFile(alpha)},
      {decodeIco, iconFile({dib})},
      {decodeIco, iconFile({dib, png})},
  };
  for (const auto& file : files) {
    ImagePtr image;
    refuseEachRequest([] {}, [&] { image.reset(file.decode(file.file.data(), file.file.size())); },
                      [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
  }
}

// libjxl takes its decoder's and runner's records through the door, so they
// are refused in turn with ours (the image's record, planes and row table, the
// scratch of a picture with alpha).  Its images come from malloc, and its
// objects from new, left unrefused (UncountedNew) but checked for leaks.
TEST(AllocationFailure, JxlDecode) {
  ScratchDir dir;
  const std::vector<uint8_t> files[] = {cjxlFile(dir, {23, 17, false, false, 8}, "-d 1"),
                                        cjxlFile(dir, {300, 270, false, true, 8}, "-d 0 -e 1")};
  const UncountedNew libjxlNew;
  const uint64_t expectedRequests[] = {5, 7};
  for (size_t i = 0; i < 2; ++i) {
    ImagePtr image;
    const uint64_t requests =
        refuseEachRequest([] {}, [&] { image.reset(decodeJxl(files[i].data(), files[i].size())); },
                          [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
    EXPECT_EQ(requests, expectedRequests[i]);
  }
}

// libtiff takes its memory with malloc, past the door (it has no allocator
// hook): only our requests (the record, its pixels and rows, the alpha plane,
// the blocks' buffer and, but for plain RGB, the RGBA chunk) are refused here.
TEST(AllocationFailure, TiffDecode) {
  const TiffLayout layouts[] = {
      {23, 17, 3, COMPRESSION_LZW, 5, 0, false},   // plain RGB strips
      {37, 20, 4, COMPRESSION_NONE, 0, 16, true},  // planar tiles with alpha
  };
  for (const TiffLayout& layout : layouts) {
    const auto file = frontDirectoryTiff(layout);
    ImagePtr image;
    const uint64_t requests =
        refuseEachRequest([] {}, [&] { image.reset(decodeTiff(file.data(), file.size())); },
                          [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
    EXPECT_EQ(requests, layout.samples == 4 ? 6u : 4u);
  }
}

// libheif and libde265 take their memory with new, but refusing it cannot end
// cleanly: libheif 1.15 leaks what it took before (heif_context_alloc's
// context when its inner one is refused, and more), and libde265's worker
// thread ends the process (std::terminate) when new throws there.  Their
// requests pass (UncountedNew), still counted as live objects, while ours (the
// record, its planes) are refused in turn; nothing of theirs may be left either.
TEST(AllocationFailure, HeifDecode) {
  ScratchDir dir;
  const std::string png = dir.file("picture.png");
  writeFile(png, pngFile({19, 11, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Transparency::None, 0, 0, 6}));
  const UncountedNew libheifNew;
  for (const char* options : {"--no-alpha", "", "-A"}) {
    SCOPED_TRACE(options);
    const std::string heif = dir.file("picture.heif");
    run(std::string("heif-enc -q 50 ") + options + " '" + png + "' -o '" + heif + "'");
    const std::vector<uint8_t> file = readFile(heif);
    ImagePtr image;
    refuseEachRequest([] {}, [&] { image.reset(decodeHeif(file.data(), file.size())); },
                      [&] { return describe(ImagePtr(std::move(image)).get()); }, is("nothing"));
  }
}

// Little CMS takes its memory through the door (a memory plug-in of its
// context), beside our tables and a grey picture's new plane: any refusal
// leaves the picture as stored, whichever way it converts.  A grey profile's
// transform takes the library's paths (reading a profile, linking, copying
// and optimising its stages) in under a millisecond; the transforms of
// tables (a display's, a CMYK profile's) take it 30, too long for each of
// their 500 requests in turn.
TEST(AllocationFailure, ColourConversion) {
  const PictureColour p3 = pictureWithProfile(matrixShaperProfile(kP3Chromaticities, {0, 0, 0}));
  const PictureColour grey = pictureWithProfile(greyProfile(1.8));
  const PictureColour adobe = pictureWithProfile(installedProfile("compatibleWithAdobeRGB1998.icc"));
  const DisplayColour srgb, uneven = displayWithProfile(matrixShaperProfile(kSrgbChromaticities, {1.8, 2.2, 2.6}));
  const struct {
    ImagePtr (*picture)();
    const PictureColour& colour;
    const DisplayColour& display;
  } cases[] = {
      {[] { return colourGridPicture(true); }, p3, srgb},  // our tables
      {greyRampPicture, grey, uneven},                     // the library's transform, then 24 bits
      {greyRampPicture, adobe, srgb},                      // the colour table
  };
  for (const auto& c : cases) {
    ImagePtr image;
    std::string stored;
    refuseEachRequest(
        [&] {
          image = c.picture();
          stored = describe(image.get());
        },
        [&] { convertColours(image.get(), c.colour, c.display); },
        [&] {
          const std::string outcome = describe(ImagePtr(std::move(image)).get());
          return outcome == stored ? "as stored" : outcome;
        },
        is("as stored"));
  }
}

// Plain CMYK on to a display that is not sRGB: a refusal gives no conversion.
TEST(AllocationFailure, CmykConversion) {
  const DisplayColour adobe = displayWithProfile(installedProfile("compatibleWithAdobeRGB1998.icc"));
  CmykConversion* conversion = nullptr;
  refuseEachRequest([] {}, [&] { conversion = newCmykConversion({}, false, adobe); },
                    [&] {
                      const std::string outcome = conversion ? "made" : "nothing";
                      freeCmykConversion(conversion);
                      return outcome;
                    },
                    is("nothing"));
}

TEST(AllocationFailure, DisplayColour) {
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  DisplayColour display;
  refuseEachRequest([] {}, [&] { display = displayColourFrom(adobe.data(), adobe.size()); },
                    [&] {
                      const std::string outcome = display.profile.size ? "kept" : "sRGB";
                      display = DisplayColour{};
                      return outcome;
                    },
                    is("sRGB"));
}

TEST(AllocationFailure, Reduction) {
  const ImagePtr palette = boxesPicture();
  const ImagePtr colour(loadJpeg(kPatternJpeg.c_str()));
  const ImagePtr withAlpha = alphaPicture();
  for (const RasterImage* source : {palette.get(), colour.get(), withAlpha.get()}) {
    ImagePtr reduced;
    refuseEachRequest([] {}, [&] { reduced.reset(reduceImage(source, 3)); },
                      [&] { return describe(ImagePtr(std::move(reduced)).get()); }, is("nothing"));
  }
}

// A quarter turn takes the turned copy's record, planes and row table; the
// half turn is done in place and takes nothing.  Refused, the picture stays
// as stored.
TEST(AllocationFailure, Orientation) {
  const std::function<ImagePtr()> pictures[] = {
      boxesPicture, alphaPicture, [] { return ImagePtr(loadJpeg(kPatternJpeg.c_str())); }};
  for (const auto& make : pictures) {
    const ImagePtr original = make();
    const std::string stored = "stored " + describe(original.get());
    const uint64_t turnRequests = original->alpha ? 4 : 3;  // the record, its pixels, rows and alpha
    for (const Orientation orientation : {Orientation::TurnClockwise, Orientation::Turn180}) {
      ImagePtr picture;
      bool turned = false;
      const uint64_t requests = refuseEachRequest(
          [&] { picture = make(); }, [&] { turned = orientImage(picture.get(), orientation); },
          [&] { return (turned ? "turned " : "stored ") + describe(ImagePtr(std::move(picture)).get()); },
          is(stored));
      EXPECT_EQ(requests, orientation == Orientation::Turn180 ? 0 : turnRequests);
    }
  }
}

TEST(AllocationFailure, Mask) {
  const ImagePtr palette = boxesPicture();
  const ImagePtr colour(loadJpeg(kPatternJpeg.c_str()));
  const ImagePtr withAlpha = alphaPicture();
  for (const RasterImage* picture : {palette.get(), colour.get(), withAlpha.get()}) {
    std::unique_ptr<WRegion> shape;
    refuseEachRequest([&] { shape = std::make_unique<WRegion>(); }, [&] { shape->makeMask(picture); },
                      [&] {
                        const std::string outcome = describe(shape->mask);
                        shape.reset();
                        return outcome;
                      },
                      is("nothing"));
  }
}

TEST(AllocationFailure, Region) {
  ScratchDirectory scratch;  // a scan that loses a corner writes its diagnostics here
  const ImagePtr picture = boxesPicture();
  std::unique_ptr<WRegion> shape;
  const auto prepare = [&] {
    shape = std::make_unique<WRegion>();
    shape->makeMask(picture.get());
  };
  const auto finish = [&] {
    const std::string outcome = describe(shape->region);
    shape.reset();
    return outcome;
  };
  refuseEachRequest(prepare, [&] { shape->buildTreeRegion(); }, finish, is("no region"));
  refuseEachRequest(prepare, [&] { shape->buildOutlineRegion(); }, finish, is("no region"));
}

// A window system that records nothing, so its own bookkeeping takes no memory.
class QuietWindowPort : public WindowPort {
 public:
  ~QuietWindowPort() override { delete surface_.shape; }
  Rect windowRect() const override { return rect_; }
  Rect workArea() const override { return {0, 0, 1280, 1024}; }
  Rect helpDialogRect() const override { return {400, 100, 760, 600}; }
  void show(int) override {}
  void destroy() override {}
  void showHelpDialog() override {}
  void moveWindow(Point origin, Size size) override {
    rect_ = {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  }
  void placeOnTop(Point origin, Size size) override { moveWindow(origin, size); }
  void sinkToBottom() override {}
  void repaintNow() override {}
  void removeRegion(bool) override {
    delete surface_.shape;
    surface_.shape = nullptr;
  }
  void applyRegion(WRegion& shape) override { shape.applyRegion(&surface_); }
  void paintNow(RasterImage*) override {}
  void bringToForeground() override {}
  void setCursor(Cursor) override {}
  const DisplayColour& displayColour() override { return display_; }
  void wakeAfter(int64_t) override {}
  void cancelWake() override {}
  int64_t steadyMilliseconds() const override { return 0; }
  RasterImage* decodeWithSystemCodecs(const char*) override { return nullptr; }

 private:
  Rect rect_ = {100, 100, 300, 300};
  ShapedSurface surface_;
  DisplayColour display_;
};

class QuietAppPort : public AppPort {
 public:
  std::unique_ptr<WindowPort> createWindowPort(ImageWindow&) override {
    return std::unique_ptr<WindowPort>(new (std::nothrow) QuietWindowPort);
  }
  void postQuit() override {}
  bool shiftHeld() const override { return false; }
  Rect workArea() const override { return {0, 0, 1280, 1024}; }
  bool paintPending() const override { return false; }
  bool keyHeld(uint32_t) const override { return true; }
  ClockReading now() const override { return {1700000000, 250}; }
};

std::string describeRects(const ViewerApp& app) {
  std::string text;
  for (ImageWindow* window : app.windows) {
    const Rect rect = window->port().windowRect();
    text += std::to_string(rect.left) + "," + std::to_string(rect.top) + " ";
  }
  return text;
}

class AllocationFailureApp : public testing::Test {
 protected:
  QuietAppPort windowSystem;
  std::unique_ptr<ViewerApp> app;

  void startApp(int windows) {
    app = std::make_unique<ViewerApp>(windowSystem, builtInImagesFromResources(), 1);
    for (int i = 0; i < windows; ++i) app->openWindow(kPatternJpeg.c_str(), 5);
  }
};

// Opening is the picture's load with its fall-backs: a load that runs out of
// memory shows the error image (or, without memory even for that, nothing),
// and a window that cannot be had does not join the list.
TEST_F(AllocationFailureApp, OpeningAWindow) {
  ImageWindow* window = nullptr;
  refuseEachRequest(
      [&] { startApp(0); }, [&] { window = app->openWindow(kPatternJpeg.c_str(), 5); },
      [&] {
        std::string outcome = "no window";
        if (window) outcome = window->loadFailed ? "error image" : describe(window->displayed);
        if (!window && !app->windows.empty()) outcome = "a list entry without its window";
        app.reset();
        return outcome;
      },
      [](const std::string& outcome) { return outcome == "no window" || outcome == "error image"; });
}

TEST_F(AllocationFailureApp, KeepingTheOpenRequestPath) {
  const std::string path(100, 'p');
  bool kept = false;
  refuseEachRequest(
      [&] { startApp(1); },
      [&] { kept = app->windows[0]->keepRequestPath(path.c_str(), path.size()); },
      [&] {
        const std::string outcome = kept ? app->windows[0]->requestPath : "refused, " + app->windows[0]->requestPath;
        app.reset();
        return outcome;
      },
      is("refused, "));
}

TEST_F(AllocationFailureApp, ArrangementWithoutItsPermutationMovesNothing) {
  std::string before;
  refuseEachRequest(
      [&] {
        startApp(3);
        before = describeRects(*app);
      },
      [&] { app->spreadAcross(); },
      [&] {
        const std::string outcome = describeRects(*app) == before ? "nothing moved" : describeRects(*app);
        app.reset();
        return outcome;
      },
      is("nothing moved"));
}

// The force layout runs at every key repeat: it must not allocate at all.
TEST_F(AllocationFailureApp, ForceLayoutAllocatesNothing) {
  startApp(4);
  const std::string before = describeRects(*app);
  startAllocationCount(0);
  app->forceLayout(0, LayoutMode::Repel);
  EXPECT_EQ(allocationCount(), 0u);
  EXPECT_NE(describeRects(*app), before);
}

}  // namespace
