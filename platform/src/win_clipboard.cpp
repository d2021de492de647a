// The clipboard: one per process, guarded by its own lock. Holds the blocks handed over by
// SetClipboardData and the text forms made from them on demand. Never reads a block past its
// GlobalSize, even when the text in it has no terminator.
#include <map>
#include <mutex>
#include <thread>

#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

struct Clipboard {
  std::mutex lock;
  bool open = false;
  std::thread::id openBy;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // format -> block the clipboard owns
  std::map<UINT, HANDLE> made;  // text forms converted from data on demand
};

Clipboard& Board() {
  static Clipboard board;
  return board;
}

bool HeldHere(const Clipboard& board) {
  return board.open && board.openBy == std::this_thread::get_id();
}

void FreeAll(Clipboard& board) {
  for (auto& entry : board.data) GlobalFree(entry.second);
  for (auto& entry : board.made) GlobalFree(entry.second);
  board.data.clear();
  board.made.clear();
}

// The other text format a text format is made from; 0 for formats that are not text.
UINT TextSource(UINT format) {
  if (format == CF_TEXT) return CF_UNICODETEXT;
  if (format == CF_UNICODETEXT) return CF_TEXT;
  return 0;
}

// A block of the asked text format converted from the source block; null when it cannot be.
HANDLE Convert(UINT format, HANDLE source) {
  const SIZE_T bytes = GlobalSize(source);
  const auto* base = static_cast<const BYTE*>(GlobalLock(source));
  if (!base) return nullptr;
  HANDLE made = nullptr;
  if (format == CF_TEXT) {
    const auto* wide = reinterpret_cast<const WCHAR*>(base);
    const SIZE_T cap = bytes / sizeof(WCHAR);
    SIZE_T n = 0;
    while (n < cap && wide[n]) ++n;
    const int need = n ? WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), nullptr, 0,
                                             nullptr, nullptr)
                       : 0;
    made = GlobalAlloc(GPTR, static_cast<SIZE_T>(need) + 1);
    if (made && need > 0) {
      WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), static_cast<LPSTR>(made), need,
                          nullptr, nullptr);
    }
  } else {
    const auto* ansi = reinterpret_cast<const char*>(base);
    SIZE_T n = 0;
    while (n < bytes && ansi[n]) ++n;
    const int need =
        n ? MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(n), nullptr, 0) : 0;
    made = GlobalAlloc(GPTR, (static_cast<SIZE_T>(need) + 1) * sizeof(WCHAR));
    if (made && need > 0) {
      MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(n), static_cast<LPWSTR>(made), need);
    }
  }
  GlobalUnlock(source);
  if (!made) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return made;
}

}  // namespace

VXP_API BOOL OpenClipboard(HWND new_owner) {
  Clipboard& board = Board();
  std::lock_guard<std::mutex> hold(board.lock);
  if (board.open && !HeldHere(board)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  board.open = true;
  board.openBy = std::this_thread::get_id();
  board.owner = new_owner;
  return TRUE;
}

VXP_API BOOL CloseClipboard() {
  Clipboard& board = Board();
  std::lock_guard<std::mutex> hold(board.lock);
  if (!HeldHere(board)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), FALSE;
  board.open = false;
  board.owner = nullptr;
  return TRUE;
}

VXP_API BOOL EmptyClipboard() {
  Clipboard& board = Board();
  std::lock_guard<std::mutex> hold(board.lock);
  if (!HeldHere(board)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), FALSE;
  FreeAll(board);
  return TRUE;
}

VXP_API HANDLE SetClipboardData(UINT format, HANDLE memory) {
  Clipboard& board = Board();
  std::lock_guard<std::mutex> hold(board.lock);
  if (!HeldHere(board)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  if (!memory || format == 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // Forms converted from the old data no longer stand for what is on the clipboard.
  for (auto& entry : board.made) GlobalFree(entry.second);
  board.made.clear();
  auto old = board.data.find(format);
  if (old != board.data.end() && old->second != memory) GlobalFree(old->second);
  board.data[format] = memory;
  return memory;
}

VXP_API HANDLE GetClipboardData(UINT format) {
  Clipboard& board = Board();
  std::lock_guard<std::mutex> hold(board.lock);
  if (!HeldHere(board)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  auto found = board.data.find(format);
  if (found != board.data.end()) return found->second;
  auto converted = board.made.find(format);
  if (converted != board.made.end()) return converted->second;
  const UINT source = TextSource(format);
  auto from = source ? board.data.find(source) : board.data.end();
  if (from == board.data.end()) return nullptr;
  HANDLE made = Convert(format, from->second);
  if (made) board.made[format] = made;
  return made;
}

VXP_API BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& board = Board();
  std::lock_guard<std::mutex> hold(board.lock);
  if (board.data.count(format)) return TRUE;
  const UINT source = TextSource(format);
  return source && board.data.count(source) ? TRUE : FALSE;
}
