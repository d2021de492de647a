// A spool write entry for banded pages: it reads the records as they arrive, and cuts the
// page-data bodies into commands where the job decoder reads their lengths, keeping only the
// first bytes of each command when asked to. A raster A4 page is about 100 MB of image rows:
// the band tests and the band benchmark keep the commands' headers, never the whole job.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gr64/gr_stream.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "vxp/types.h"

namespace vrax_render_test {

class BandSink {
 public:
  static constexpr uint8_t kImage = 32;  // the image command, as every band goes out

  struct Command {
    uint8_t opcode = 0;
    uint64_t length = 0;
    uint64_t received = 0;      // bytes of it written so far
    std::vector<uint8_t> head;  // the first bytes, up to the keep limit
    // The little-endian u32 at `at` of the kept bytes.
    uint32_t U32(size_t at) const {
      return head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
             static_cast<uint32_t>(head[at + 3]) << 24;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  };

  explicit BandSink(size_t keep = SIZE_MAX) : keep_(keep) {}

  std::vector<Command> commands;
  std::vector<uint8_t> records;  // the type of each record, in order
  uint64_t bytes = 0;            // every byte written
  int writes = 0;
  int failAt = -1;  // this write (0-based) answers FALSE
  std::string fault;  // the first record or command that could not be read

  // A write entry for GrJobWriter::writeEntry; the handle is the sink.
  static BOOL Write(HANDLE handle, LPVOID data, DWORD count, LPDWORD written) {
    auto* self = static_cast<BandSink*>(handle);
    const int index = self->writes++;
    *written = count;
    if (index == self->failAt) return FALSE;
    self->Feed(static_cast<const uint8_t*>(data), count);
    return TRUE;
  }

  void Feed(const uint8_t* p, size_t n) {
    bytes += n;
    while (n) {
      if (body_left_ == 0) {
        const size_t take = std::min(n, kGrRecordHeaderBytes - record_head_.size());
        record_head_.insert(record_head_.end(), p, p + take);
        p += take;
        n -= take;
        if (record_head_.size() < kGrRecordHeaderBytes) return;
        records.push_back(record_head_[0]);
        body_left_ = static_cast<uint64_t>(record_head_[4]) | record_head_[5] << 8 |
                     record_head_[6] << 16 | static_cast<uint64_t>(record_head_[7]) << 24;
        in_page_data_ = record_head_[0] == kGrRecPageData;
        record_head_.clear();
        continue;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n, body_left_));
      if (in_page_data_) FeedCommands(p, take);
      p += take;
      n -= take;
      body_left_ -= take;
    }
  }

  // Commands with this opcode.
  std::vector<const Command*> Of(uint8_t opcode) const {
    std::vector<const Command*> out;
    for (const Command& c : commands)
      if (c.opcode == opcode) out.push_back(&c);
    return out;
  }
  std::vector<uint8_t> Opcodes() const {
    std::vector<uint8_t> out;
    for (const Command& c : commands) out.push_back(c.opcode);
    return out;
  }

 private:
  void FeedCommands(const uint8_t* p, size_t n) {
    while (n) {
      if (skip_) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, skip_));
        Command& c = commands.back();
        const size_t room = c.head.size() < keep_ ? keep_ - c.head.size() : 0;
        c.head.insert(c.head.end(), p, p + std::min(room, take));
        c.received += take;
        p += take;
        n -= take;
        skip_ -= take;
        continue;
      }
      // Enough of the command's first bytes for the decoder to read its length.
      pending_.push_back(*p++);
      --n;
      JdStream s;
      s.Reset(pending_.data());
      s.Append(0, pending_.size());
      const JdCheck c = JdCommandLength(s, 0);
      if (c.verdict == kJdNeedMore) continue;
      if (c.verdict != kJdOk || c.length < pending_.size()) {
        if (fault.empty()) fault = "command " + std::to_string(commands.size()) + ": " + c.reason;
        pending_.clear();
        return;
      }
      Command cmd;
      cmd.opcode = pending_[0];
      cmd.length = c.length;
      cmd.received = pending_.size();
      cmd.head.assign(pending_.begin(), pending_.begin() + std::min(keep_, pending_.size()));
      commands.push_back(std::move(cmd));
      skip_ = c.length - pending_.size();
      pending_.clear();
    }
  }

  size_t keep_;
  std::vector<uint8_t> record_head_;
  uint64_t body_left_ = 0;
  bool in_page_data_ = false;
  std::vector<uint8_t> pending_;
  uint64_t skip_ = 0;
};

}  // namespace vrax_render_test
