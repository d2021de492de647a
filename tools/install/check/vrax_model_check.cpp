// Model-description test of the installer (see vrax_model_check.h). Reads the file whole,
// parses and builds it in memory; writes nothing.
#include "tools/install/check/vrax_model_check.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "vxp/errors.h"

namespace vrax_install {
namespace {

namespace fs = std::filesystem;

// Far beyond any model description; a larger file is not one.
constexpr std::uintmax_t kMaxModelBytes = 64u << 20;

// The bytes of a driver file, from its source or its content; false when the source cannot
// be read whole or is too large.
bool ReadDriverFile(const DriverFile& f, std::string& bytes) {
  if (f.source.empty()) {
    bytes = f.content;
    return bytes.size() <= kMaxModelBytes;
  }
  std::error_code ec;
  if (!fs::is_regular_file(f.source, ec)) return false;
  std::uintmax_t size = fs::file_size(f.source, ec);
  if (ec || size > kMaxModelBytes) return false;
  std::ifstream in(f.source, std::ios::binary);
  bytes.assign(static_cast<size_t>(size), '\0');
  return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(size)));
}

// A feature of the paper-size kind that lists at least one size: without one the driver has
// no paper to offer and no printable area to render into.
bool HasPaperFeature(const ModelImageHeader* header) {
  for (const FeatureNode* f = header->features; f; f = f->next)
    if (MdlOptionKindOf(f->uiType) == kMdlKindPage && f->options) return true;
  return false;
}

}  // namespace

DWORD CheckModelDescription(const DriverFile& model, std::string& why) {
  why.clear();
  std::string bytes;
  if (!ReadDriverFile(model, bytes)) {
    why = "cannot read the model description" + (model.source.empty() ? "" : " " + model.source);
    return ERROR_FILE_NOT_FOUND;
  }
  ModelParseState* state = MdlParseModelBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!state || !state->header) {
    MdlFreeParseState(state);
    why = "the model description cannot be parsed";
    return ERROR_INVALID_DATA;
  }
  const ModelImageHeader* header = state->header;
  if (!header->fileVersion[0])
    why = "the model description has no FileVersion";
  else if (!header->features)
    why = "the model description defines no feature (no OpenUI block was accepted)";
  else if (!HasPaperFeature(header))
    why = "the model description has no paper-size feature (a PickPage feature with sizes)";
  if (!why.empty()) {
    MdlFreeParseState(state);
    return ERROR_INVALID_DATA;
  }
  ModelImage* image = MdlBuildImage(state);  // frees the state
  if (!image) {
    why = "the model description does not build into a model image";
    return ERROR_INVALID_DATA;
  }
  MdlFreeImage(image);
  return ERROR_SUCCESS;
}

}  // namespace vrax_install
