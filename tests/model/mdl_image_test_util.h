// Helpers of the model image tests: build images from text, hold them, copy their bytes, read
// the sample and the golden cache file, and a context that carries only an image.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"

namespace mdl_image_test {

struct ImageFree {
  void operator()(ModelImage* image) const { MdlFreeImage(image); }
};
using ImagePtr = std::unique_ptr<ModelImage, ImageFree>;

inline const std::string kSamplePath = std::string(VRAX_SOURCE_DIR) + "/data/QX19M170.VMD";
inline const std::string kGoldenPath =
    std::string(VRAX_SOURCE_DIR) + "/tests/model/golden/QX19M170.BCS";

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The sample model's text with the page values of A5 at 600 dpi and of B5 in landscape taken
// out: a model that describes a paper at one resolution or orientation only.
inline std::string GappedSampleText() {
  std::string text = ReadBytes(kSamplePath);
  for (const char* gone :
       {"IDS_PAPER_A5: 600 IDC_ORIENTATION_", "IDS_PAPER_B5: 600 IDC_ORIENTATION_LANDSCAPE",
        "IDS_PAPER_B5: 1200 IDC_ORIENTATION_LANDSCAPE"}) {
    for (size_t at; (at = text.find(gone)) != std::string::npos;) {
      const size_t begin = text.rfind('\n', at) + 1;  // npos + 1 is 0: the first line
      const size_t end = text.find('\n', at);
      text.erase(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
    }
  }
  return text;
}

// The unrelocated image of a model text (null when it does not compile).
inline ImagePtr Build(const std::string& text) {
  return ImagePtr(MdlBuildImage(MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()))));
}

inline std::string BytesOf(const ModelImage* image) {
  return std::string(reinterpret_cast<const char*>(image), MdlImageSize(image));
}

// An 8-aligned image made of bytes (as a loaded cache file is), unrelocated.
inline ImagePtr FromBytes(const std::string& bytes) {
  auto* image = static_cast<ModelImage*>(MdlAllocZeroed(bytes.size() + 8));
  std::memcpy(image, bytes.data(), bytes.size());
  return ImagePtr(image);
}

// The verifier's answer on a copy of bytes. The load's one walk (MdlVerifyRelocateImage) is
// run on the same block too, and must agree: the same verdict, and an accepted image left
// byte for byte as verify-then-relocate leaves it (one block, so the addresses are the same).
inline MdlVerifyResult Verify(const std::string& bytes) {
  ImagePtr copy = FromBytes(bytes);
  MdlVerifyResult result{};
  MdlVerifyImage(copy.get(), bytes.size(), &result);
  std::string relocated;
  if (result.ok == 1) relocated = BytesOf(MdlRelocateImage(copy.get()));
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  MdlVerifyResult walked{};
  MdlVerifyRelocateImage(copy.get(), bytes.size(), &walked);
  EXPECT_EQ(walked.ok, result.ok) << (result.ok ? walked.reason : result.reason);
  if (walked.ok == 1 && result.ok == 1) {
    EXPECT_TRUE(BytesOf(copy.get()) == relocated) << "relocated differently";
  }
  return result;
}

template <typename T>
T ReadAt(const std::string& bytes, uint64_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <typename T>
void WriteAt(std::string* bytes, uint64_t offset, const T& value) {
  std::memcpy(bytes->data() + offset, &value, sizeof(T));
}

inline ImgHeader HeaderOf(const std::string& bytes) { return ReadAt<ImgHeader>(bytes, 0); }

// A context holding only a model image.
struct ImageContext {
  DriverContext ctx{};
  explicit ImageContext(ModelImage* image) { ctx.modelImage = image; }
  const DriverContext* operator->() const { return &ctx; }
  const DriverContext* get() const { return &ctx; }
};

// The offset in the image of a pointer into it (0 for null).
inline uint64_t OffsetIn(const ModelImage* image, const void* at) {
  if (at == nullptr) return 0;
  return static_cast<uint64_t>(reinterpret_cast<const uint8_t*>(at) -
                               reinterpret_cast<const uint8_t*>(image));
}

// A relocated link read at a byte offset, as an offset in the image.
inline uint64_t LinkAt(const ModelImage* image, uint64_t at) {
  uint64_t address = MdlImgRead<uint64_t>(reinterpret_cast<const uint8_t*>(image) + at);
  return address == 0 ? 0 : address - reinterpret_cast<uintptr_t>(image);
}

inline std::string Dump(const ModelImage* image) {
  std::string text;
  MdlDumpImage(image, &text);
  return text;
}

}  // namespace mdl_image_test
