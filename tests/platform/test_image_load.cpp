// Loading images: recognised by content, masked only where the source has no
// alpha channel, from files, embedded assets and pixmaps.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
using imgfix::Bytes;

namespace {

// The alpha byte is zero, so the value compares directly with the 24-bit entries of the picture
// below.
constexpr uint32_t kMagenta = 0xFF00FF;

// Reads the frame that a lock without a frame number hands out, and does not unlock it. A null
// image has no frame to lock, so the tests assert that the load worked before they call this.
uint32_t FramePixel(const TImage& image, int x, int y) { return ReadPixel(LockImage(image), x, y); }

// 3x2 picture with magenta in two places.
const std::vector<uint32_t> kMaskedPicture = {kMagenta, 0x102030, 0xFEFF00, 0x00FF00, kMagenta, 0xFF00FE};

}  // namespace

using ImageLoad = support::StartValuesTest;

// A masked load clears only the alpha of a matching pixel and leaves its colour bits, so magenta
// reads back as 0x00FF00FF and not as zero.
TEST_F(ImageLoad, BmpMagentaBecomesTransparentWhenMasked) {
  // Set before the load, because loading uses the mask colour that is current at that moment.
  SetMaskColor(255, 0, 255);
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "cursor.bmp", imgfix::BMP24(3, 2, kMaskedPicture));

  TImage masked = LoadImage(dir / "cursor.bmp", MASKEDIMAGE);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(ImageWidth(masked), 3);
  EXPECT_EQ(ImageHeight(masked), 2);
  // Exact equality: the load adds no filter flag to the flags it was given.
  EXPECT_EQ(masked->flags, MASKEDIMAGE);
  for (int i = 0; i < 6; ++i) {
    uint32_t rgb = kMaskedPicture[static_cast<size_t>(i)];
    uint32_t alpha = rgb == kMagenta ? 0 : 0xFF000000u;
    // Index i runs row by row over a picture three wide. Pixel 4 is (1, 1), magenta, and expects
    // 0x00FF00FF; pixel 5 is (2, 1), one blue level away from the mask, and must stay opaque as
    // 0xFFFF00FE.
    EXPECT_EQ(FramePixel(masked, i % 3, i / 3), alpha | rgb) << "pixel " << i;
  }

  // Not masked: every pixel opaque, near-magenta never touched.
  TImage plain = LoadImage(dir / "cursor.bmp", FILTEREDIMAGE);
  ASSERT_NE(plain, nullptr);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(FramePixel(plain, i % 3, i / 3), 0xFF000000u | kMaskedPicture[static_cast<size_t>(i)]);
}

TEST_F(ImageLoad, MaskUsesTheCurrentMaskColour) {
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "a.bmp", imgfix::BMP24(3, 2, kMaskedPicture));
  // Index 3 of the picture, at (0, 1), is pure green. With this mask it is the one to vanish,
  // while the magenta at (0, 0) is ordinary colour.
  SetMaskColor(0, 255, 0);
  TImage image = LoadImage(dir / "a.bmp", MASKEDIMAGE);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(FramePixel(image, 0, 1), 0x0000FF00u);  // green now transparent
  EXPECT_EQ(FramePixel(image, 0, 0), 0xFFFF00FFu);  // magenta opaque
}

TEST_F(ImageLoad, PngKeepsItsOwnAlphaUnderTheMask) {
  SetMaskColor(255, 0, 255);
  // The first pixel is the opaque mask colour, which would lose its alpha if the mask were
  // applied. The third is fully transparent but has a colour, so a loader that zeroed or
  // premultiplied such pixels would fail here.
  const std::vector<uint32_t> argb = {0xFFFF00FF, 0x80FF00FF, 0x00123456, 0x7F00FF00};
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "button.png", imgfix::RgbaPNG(2, 2, argb));
  // The braces turn the flag constants into int, because the list must have a single element type.
  // With 0 no masking is asked for, and the alpha of the file must come through all the same.
  for (int flags : {int{AUTO_IMAGE_FLAGS}, int{MASKEDIMAGE}, 0}) {
    TImage image = LoadImage(dir / "button.png", flags);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FramePixel(image, i % 2, i / 2), argb[static_cast<size_t>(i)]) << flags;
  }
}

TEST_F(ImageLoad, RgbPngAndJpegWithoutAlphaAreMasked) {
  SetMaskColor(255, 0, 255);
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "rgb.png", imgfix::RgbPNG(3, 2, kMaskedPicture));
  // No flags are passed, so this also relies on masking being part of the default.
  TImage png = LoadImage(dir / "rgb.png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(FramePixel(png, 0, 0), 0x00FF00FFu);
  EXPECT_EQ(FramePixel(png, 1, 0), 0xFF102030u);

  // A flat black JPEG decodes exactly: opaque unless black is the mask.
  Bytes black = imgfix::EncodeJPEG(8, 8, 3, Bytes(8 * 8 * 3, 0));
  // The mask is still magenta here, so black is an ordinary colour and stays opaque.
  TImage jpeg = LoadImageFromMemory(black.data(), black.size(), AUTO_IMAGE_FLAGS);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(FramePixel(jpeg, 3, 3), 0xFF000000u);
  SetMaskColor(0, 0, 0);
  // The same bytes again under a black mask: alpha and colour are now both zero.
  TImage maskedBlack = LoadImageFromMemory(black.data(), black.size(), MASKEDIMAGE);
  ASSERT_NE(maskedBlack, nullptr);
  EXPECT_EQ(FramePixel(maskedBlack, 3, 3), 0x00000000u);
}

TEST_F(ImageLoad, AutomaticFlagsMeanMaskedAndFiltered) {
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "a.bmp", imgfix::BMP24(3, 2, kMaskedPicture));
  TImage image = LoadImage(dir / "a.bmp");
  ASSERT_NE(image, nullptr);
  // Leaving out the flags argument must give exactly these two flags, with nothing else set.
  EXPECT_EQ(image->flags, MASKEDIMAGE | FILTEREDIMAGE);
  EXPECT_EQ(image->frames.size(), 1u);
  EXPECT_EQ(image->frames[0]->format, PF_RGBA8888);
}

TEST_F(ImageLoad, FormatIsRecognisedByContentNotByName) {
  SetMaskColor(255, 0, 255);
  imgfix::TempDir dir;
  // At 16x8 this picture cannot be mistaken for the others, which are all 3x2.
  Bytes jpeg = imgfix::EncodeJPEG(16, 8, 3, imgfix::Gradient(16, 8, 3));
  imgfix::WriteFile(dir / "holiday.png", jpeg);
  imgfix::WriteFile(dir / "picture.jpg", imgfix::RgbPNG(3, 2, kMaskedPicture));
  imgfix::WriteFile(dir / "noext", imgfix::BMP24(3, 2, kMaskedPicture));
  // TGA has no signature at its start, which makes it the hardest to recognise under a wrong name.
  // The two false arguments leave out the alpha channel and the run-length coding, so the mask
  // applies to it.
  imgfix::WriteFile(dir / "pic.png", imgfix::TGA(3, 2, kMaskedPicture, false, false));

  TImage asJpeg = LoadImage(dir / "holiday.png", MASKEDIMAGE);
  ASSERT_NE(asJpeg, nullptr);
  EXPECT_EQ(ImageWidth(asJpeg), 16);
  EXPECT_EQ(ImageHeight(asJpeg), 8);
  // The pixmap readers read only their own format.
  EXPECT_EQ(LoadPixmapPNG(dir / "holiday.png"), nullptr);
  EXPECT_NE(LoadPixmapJPEG(dir / "holiday.png"), nullptr);
  EXPECT_EQ(LoadPixmapJPEG(dir / "picture.jpg"), nullptr);

  // For each file (0, 0) is magenta and must be keyed out, while (2, 1) is off by one in blue and
  // must not be.
  for (const char* name : {"picture.jpg", "noext", "pic.png"}) {
    TImage image = LoadImage(dir / name, MASKEDIMAGE);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(FramePixel(image, 0, 0), 0x00FF00FFu) << name;
    EXPECT_EQ(FramePixel(image, 2, 1), 0xFFFF00FEu) << name;
  }
}

TEST_F(ImageLoad, TgaVariantsDecode) {
  // Rows of four: three equal pixels and a single one, then a single one, a pair and a last single
  // one. Run-length coding thus meets both repeats and lone pixels, and the alpha values cover
  // opaque, half and zero.
  const std::vector<uint32_t> argb = {0xFF112233, 0xFF112233, 0xFF112233, 0x80445566,
                                      0x00778899, 0xFFAABBCC, 0xFFAABBCC, 0xFF000000};
  for (bool rle : {false, true}) {
    for (bool alpha : {false, true}) {
      Bytes file = imgfix::TGA(4, 2, argb, alpha, rle);
      TPixmap pm = LoadPixmapAnyFromMemory(file.data(), file.size());
      ASSERT_NE(pm, nullptr) << rle << alpha;
      EXPECT_EQ(pm->format, alpha ? PF_RGBA8888 : PF_RGB888);
      for (int i = 0; i < 8; ++i) {
        // Without an alpha channel the pixel reads as opaque: 0x80445566 comes back as 0xFF445566.
        uint32_t want = alpha ? argb[static_cast<size_t>(i)] : (0xFF000000u | argb[static_cast<size_t>(i)]);
        EXPECT_EQ(ReadPixel(pm, i % 4, i / 4), want) << "rle " << rle << " alpha " << alpha << " pixel " << i;
      }
    }
  }
}

TEST_F(ImageLoad, EmbeddedAssetsLoadByIncbinName) {
  Bytes bmp = imgfix::BMP24(3, 2, kMaskedPicture);
  RegisterAsset("Cursor.bmp", bmp.data(), bmp.size());
  SetMaskColor(255, 0, 255);
  TImage cursor = LoadImage("incbin::Cursor.bmp", MASKEDIMAGE);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(FramePixel(cursor, 0, 0), 0x00FF00FFu);
  // Asset names match exactly: neither another case nor a trailing space finds the asset.
  EXPECT_EQ(LoadImage("incbin::cursor.bmp"), nullptr);
  EXPECT_EQ(LoadImage("incbin::Cursor.bmp "), nullptr);
  // Without the prefix it is a file name, and there is no such file.
  EXPECT_EQ(LoadImage("Cursor.bmp"), nullptr);
}

TEST_F(ImageLoad, FromPixmapMasksOnlyFormatsWithoutAlpha) {
  SetMaskColor(255, 0, 255);
  TPixmap rgba = CreatePixmap(2, 1, PF_RGBA8888);
  WritePixel(rgba, 0, 0, 0xFFFF00FF);
  WritePixel(rgba, 1, 0, 0x40FF00FF);
  // The default flags ask for masking, yet both magenta pixels keep their alpha because the pixmap
  // has its own.
  TImage fromRgba = LoadImageFromPixmap(rgba);
  ASSERT_NE(fromRgba, nullptr);
  EXPECT_EQ(FramePixel(fromRgba, 0, 0), 0xFFFF00FFu);
  EXPECT_EQ(FramePixel(fromRgba, 1, 0), 0x40FF00FFu);

  // Converting drops the alpha channel, so the mask now applies to the very pixel that stayed
  // opaque above.
  TPixmap rgb = ConvertPixmap(rgba, PF_RGB888);
  TImage fromRgb = LoadImageFromPixmap(rgb);
  ASSERT_NE(fromRgb, nullptr);
  EXPECT_EQ(FramePixel(fromRgb, 0, 0), 0x00FF00FFu);

  // The image owns its pixels: later changes to the pixmap do not show.
  WritePixel(rgba, 0, 0, 0xFF000000);
  EXPECT_EQ(FramePixel(fromRgba, 0, 0), 0xFFFF00FFu);
  EXPECT_EQ(LoadImageFromPixmap(nullptr), nullptr);
}

TEST_F(ImageLoad, CreateImageIsTransparentDynamicAndLockable) {
  // The arguments are width, height, number of frames and flags. The dynamic flag is added to
  // whatever flags are given.
  TImage image = CreateImage(5, 3, 2, MASKEDIMAGE);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags, MASKEDIMAGE | DYNAMICIMAGE);
  EXPECT_EQ(CreateImage(5, 3)->flags, MASKEDIMAGE | FILTEREDIMAGE | DYNAMICIMAGE);
  ASSERT_EQ(image->frames.size(), 2u);
  EXPECT_EQ(ImageWidth(image), 5);
  EXPECT_EQ(ImageHeight(image), 3);

  TPixmap frame1 = LockImage(image, 1);
  ASSERT_NE(frame1, nullptr);
  EXPECT_EQ(frame1->format, PF_RGBA8888);
  // (4, 2) is the last pixel of a 5x3 frame, so a new frame is clear right to its end.
  EXPECT_EQ(ReadPixel(frame1, 4, 2), 0u);
  // Locking hands out the frame itself: writes show in the image.
  WritePixel(frame1, 4, 2, 0x80112233);
  UnlockImage(image, 1);
  EXPECT_EQ(ReadPixel(image->frames[1], 4, 2), 0x80112233u);
  // Frames have separate pixels: the write to frame 1 must not reach frame 0.
  EXPECT_EQ(ReadPixel(image->frames[0], 4, 2), 0u);
  // Two frames are numbered 0 and 1, so 2 is the first number past the end.
  EXPECT_EQ(LockImage(image, 2), nullptr);
  EXPECT_EQ(LockImage(nullptr), nullptr);
  EXPECT_EQ(ImageWidth(nullptr), 0);
}

TEST_F(ImageLoad, MissingFilesAndFoldersGiveNone) {
  imgfix::TempDir dir;
  // A folder with a picture's name does exist, so a test for existence alone would not turn it
  // away.
  std::filesystem::create_directory(dir / "x.jpg");
  EXPECT_EQ(LoadImage(dir / "x.jpg"), nullptr);
  EXPECT_EQ(LoadImage(dir / "missing.png"), nullptr);
  EXPECT_EQ(LoadImage(""), nullptr);
  EXPECT_EQ(LoadImage("incbin::nothing"), nullptr);
  EXPECT_EQ(LoadImageFromMemory(nullptr, 0), nullptr);
}
