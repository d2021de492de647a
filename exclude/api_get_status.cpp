// The core of VRAXDrvGetStatus: finds the item, reopens the printer for the call, checks the
// requested record version and hands the caller's record to the item's GET handler. Also the
// record-version tables and the small helpers every GET handler shares. Keeps nothing between
// calls; writes into the caller's record only the version word (the handler writes the rest),
// and nothing at all when the version is refused before the handler runs.
#include <cstring>
#include <iterator>

#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "exclude/api_status_records.h"
#include "vxp/spool.h"

namespace {

// Rows {size, level} by record version; row 0 stands for "no version given".
constexpr ApiRecordVersionRow kPaperSize[] = {{0, 0}, {32, 1}, {32, 12}};
constexpr ApiRecordVersionRow kOutPaper[] = {{0, 0}, {32, 1}, {32, 10}, {32, 12}};
constexpr ApiRecordVersionRow kJobType[] = {{0, 0}, {392, 1}, {408, 10}, {484, 14}};
constexpr ApiRecordVersionRow kScale[] = {{0, 0}, {32, 1}, {32, 14}};
constexpr ApiRecordVersionRow kNup[] = {{0, 0}, {32, 1}, {32, 10}};
constexpr ApiRecordVersionRow kStamp[] = {{0, 0}, {372, 1}, {412, 3}, {420, 10}};
constexpr ApiRecordVersionRow kSort[] = {{0, 0}, {32, 1}, {32, 10}};
constexpr ApiRecordVersionRow kRotation[] = {{0, 0}, {32, 1}, {32, 12}, {32, 14}};
constexpr ApiRecordVersionRow kHeaderFooter[] = {{0, 0}, {104, 8}, {108, 10}};
constexpr ApiRecordVersionRow kPreset[] = {{0, 0}, {0, 0}, {824, 11}};
constexpr ApiRecordVersionRow kChapter[] = {{0, 0}, {36, 13}, {40, 15}};

struct VersionTable {
  uint32_t id;
  const ApiRecordVersionRow* rows;
  uint32_t count;
};

template <size_t N>
constexpr VersionTable Table(uint32_t id, const ApiRecordVersionRow (&rows)[N]) {
  return {id, rows, static_cast<uint32_t>(N)};
}

constexpr VersionTable kVersionTables[] = {
    Table(7, kPaperSize), Table(8, kOutPaper),        Table(10, kJobType),
    Table(11, kScale),    Table(14, kNup),            Table(16, kStamp),
    Table(19, kSort),     Table(28, kRotation),       Table(47, kHeaderFooter),
    Table(56, kPreset),   Table(67, kChapter),
};

// Closes the printer handle the core opened, whatever path the call leaves by.
struct PrinterCall {
  HANDLE handle = nullptr;
  ~PrinterCall() {
    if (handle) ClosePrinter(handle);
  }
};

}  // namespace

void ApiPutRecordU32(void* record, size_t offset, uint32_t value) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  std::memcpy(static_cast<uint8_t*>(record) + offset, bytes, sizeof bytes);
}

void ApiPutRecordI16(void* record, size_t offset, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  std::memcpy(static_cast<uint8_t*>(record) + offset, bytes, sizeof bytes);
}

const ApiRecordVersionRow* ApiFindRecordVersionTable(uint32_t id, uint32_t* rows) {
  for (const VersionTable& t : kVersionTables) {
    if (t.id != id) continue;
    if (rows) *rows = t.count;
    return t.rows;
  }
  if (rows) *rows = 0;
  return nullptr;
}

int32_t ApiCompareRecordVersion(uint32_t, uint32_t highest, uint32_t requested) {
  if (requested == 0 || requested == highest) return 0;
  return requested < highest ? 1 : 2;
}

int32_t ApiCheckRecordSize(DriverContext* ctx, uint32_t id, int32_t version) {
  uint32_t rows = 0;
  const ApiRecordVersionRow* table = ApiFindRecordVersionTable(id, &rows);
  const int32_t wanted = ApiEffectiveVersion(version);
  // A version the table has no row for is refused like one the level does not offer; the
  // table is never read past its end.
  if (!table || wanted < 0 || static_cast<uint32_t>(wanted) >= rows ||
      ApiGetLevel() < table[wanted].minLevel) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_VERSION);
    return -1;
  }
  return static_cast<int32_t>(table[wanted].size);
}

uint32_t ApiGetStored(const DriverContext* ctx, uint16_t item) {
  return static_cast<uint32_t>(ItmGetValue(ctx, item, nullptr));
}

int32_t ApiCapsAnswers(DriverContext* ctx, uint32_t caps_id) {
  // The nested call reopens and closes the printer in the context's slots: put ours back.
  const HANDLE printer = ctx->printer;
  const HANDLE printer2 = ctx->printer2;
  const int32_t answer = ApiGetCaps(ctx, caps_id, nullptr);
  ctx->printer = printer;
  ctx->printer2 = printer2;
  return answer != 0 && answer != -1 ? 1 : 0;
}

int32_t ApiDotsToTenthsMm(int32_t dots) {
  // Margins are signed 16-bit items; a negative one keeps its sign instead of wrapping.
  const uint32_t magnitude =
      dots < 0 ? 0u - static_cast<uint32_t>(dots) : static_cast<uint32_t>(dots);
  const auto tenths =
      static_cast<int32_t>(ItmDotsToDisplay(kItmUnitMetric, magnitude, kItmBaseResolution));
  return dots < 0 ? -tenths : tenths;
}

int32_t ApiGetStatusItem(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  if (!ctx) return -1;
  const ApiItemRecord* item = ApiFindStatusItem(id);
  if (!item) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return -1;
  }
  if (!item->enabled) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_UNSUPPORTED);
    return -1;
  }
  // Ids that exist only as ids: no code of their own, the last error stays.
  if (!item->get) return -1;

  PrinterCall printer;
  if (!ApiReopenPrinter(ctx, &printer.handle, nullptr)) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return -1;
  }
  const int32_t earlier = ApiGetLastErrorCode(ctx);
  ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);

  const auto requested = static_cast<uint32_t>(version);
  const int32_t compare =
      ApiCompareRecordVersion(id, static_cast<uint32_t>(item->version), requested);
  if (compare == 2) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_VERSION);
    return -1;
  }
  // A request without a version is answered in the first layout, by every handler alike, and
  // the version word says so.
  const int32_t asked = version == 0 ? 1 : version;
  const int32_t result = item->get(ctx, id, record, asked);
  if (record) ApiPutRecordU32(record, 0, static_cast<uint32_t>(asked));
  if (result != -1 && earlier != -1) ApiSetContextLastError(ctx, earlier);
  return result;
}
