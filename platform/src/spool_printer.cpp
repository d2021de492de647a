// Printers of the stand-in machine and of its print servers: adding, opening (with the access
// check against machine.ini), reading and changing printer records, enumeration and the user's
// connections to print-server printers. Owns the printer records of every namespace.
// Never hands out a printer record it could not read, and never writes into a short buffer.
#include <cstdio>
#include <random>

#include "platform/src/spool_internal.h"
#include "vxp/printui.h"

namespace vxp {
namespace {

// "\\SERVER\Name", "\\SERVER" or "Name". A server naming this computer means the machine's own
// printers; another server must exist. server_only is set for "\\SERVER".
struct ParsedName {
  std::u16string server;  // empty: local
  std::u16string printer;
  bool server_only = false;
};

DWORD ParseName(std::u16string_view s, ParsedName& out) {
  out = ParsedName{};
  if (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\') {
    s.remove_prefix(2);
    size_t slash = s.find(u'\\');
    std::u16string_view server = s.substr(0, slash);
    if (server.empty()) return ERROR_INVALID_PRINTER_NAME;
    if (slash == std::u16string_view::npos) {
      out.server_only = true;
    } else {
      out.printer = s.substr(slash + 1);
      if (SplValidatePrinterName(out.printer) != ERROR_SUCCESS) return ERROR_INVALID_PRINTER_NAME;
    }
    if (!SplIsThisComputer(server)) {
      out.server = SplServerName(server);
      if (out.server.empty()) return ERROR_INVALID_PRINTER_NAME;
    }
    return ERROR_SUCCESS;
  }
  out.printer = s;
  return SplValidatePrinterName(out.printer);
}

// Access a caller may have: every user prints, only an administrator manages.
DWORD Grant(ACCESS_MASK desired, bool server, ACCESS_MASK& granted) {
  const ACCESS_MASK all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  const ACCESS_MASK user = server ? (SERVER_READ | SERVER_EXECUTE | SYNCHRONIZE)
                                  : (PRINTER_READ | PRINTER_EXECUTE | SYNCHRONIZE);
  const ACCESS_MASK allowed = SplIsAdmin() ? (all | SYNCHRONIZE) : user;
  if (desired == 0) desired = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  ACCESS_MASK want =
      desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & GENERIC_READ) want |= server ? SERVER_READ : PRINTER_READ;
  if (desired & GENERIC_WRITE) want |= server ? SERVER_WRITE : PRINTER_WRITE;
  if (desired & GENERIC_EXECUTE) want |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
  if (desired & GENERIC_ALL) want |= all;
  if (want & ~allowed) return ERROR_ACCESS_DENIED;
  granted = (desired & MAXIMUM_ALLOWED) ? (allowed | want) : want;
  return ERROR_SUCCESS;
}

HANDLE NewPrinterHandle(const std::u16string& server, const std::string& ns_dir,
                        const std::string& key, const SplPrinter& p, ACCESS_MASK granted) {
  auto h = std::make_shared<SplHandle>();
  h->role = kSplPrinter;
  h->server = server;
  h->ns_dir = ns_dir;
  h->key = key;
  h->id = p.id;
  h->granted = granted;
  return HandleInsert(h);
}

DWORD Attributes(const std::u16string& server, const SplPrinter& p) {
  return p.attributes | (server.empty() ? PRINTER_ATTRIBUTE_LOCAL : PRINTER_ATTRIBUTE_NETWORK) |
         (p.object_guid.empty() ? 0 : PRINTER_ATTRIBUTE_PUBLISHED);
}

size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// Lays one printer record of a level at off, with its strings and device mode after. own is
// the calling user's own default device mode (levels 2 and 9), null when not looked up.
void PackPrinter(SplPacker& pk, size_t off, DWORD level, const std::u16string& server,
                 const SplPrinter& p, const std::string& dir,
                 const std::vector<BYTE>* own = nullptr) {
  std::u16string full = SplFullName(server, p);
  std::u16string server_unc = server.empty() ? u"" : u"\\\\" + server;
  DWORD attrs = Attributes(server, p);
  switch (level) {
    case 1: {
      PRINTER_INFO_1W r{};
      r.Flags = PRINTER_ENUM_ICON8;
      pk.Put(off, r);
      pk.Str(off + offsetof(PRINTER_INFO_1W, pDescription),
             full + u"," + p.driver + u"," + p.location);
      pk.Str(off + offsetof(PRINTER_INFO_1W, pName), full);
      pk.Str(off + offsetof(PRINTER_INFO_1W, pComment), p.comment);
      break;
    }
    case 2: {
      PRINTER_INFO_2W r{};
      r.Attributes = attrs;
      r.Priority = p.priority;
      r.DefaultPriority = p.default_priority;
      r.StartTime = p.start_time;
      r.UntilTime = p.until_time;
      r.Status = p.status;
      // The printer's folder lies in its namespace: <namespace>/printers/<key>.
      r.cJobs = SplCountJobs(dir.substr(0, dir.rfind("/printers/")), p.id);
      pk.Put(off, r);
      pk.StrOrNull(off + offsetof(PRINTER_INFO_2W, pServerName), server_unc);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pPrinterName), full);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pShareName), p.share);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pPortName), p.port);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pDriverName), p.driver);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pComment), p.comment);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pLocation), p.location);
      std::vector<BYTE> dm = own && !own->empty() ? *own : SplReadDevmode(dir);
      if (!dm.empty()) pk.Bytes(off + offsetof(PRINTER_INFO_2W, pDevMode), dm.data(), dm.size());
      pk.Str(off + offsetof(PRINTER_INFO_2W, pSepFile), p.sep_file);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pPrintProcessor), p.print_processor);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pDatatype), p.datatype);
      pk.Str(off + offsetof(PRINTER_INFO_2W, pParameters), p.parameters);
      break;
    }
    case 4: {
      PRINTER_INFO_4W r{};
      r.Attributes = attrs;
      pk.Put(off, r);
      pk.Str(off + offsetof(PRINTER_INFO_4W, pPrinterName), full);
      pk.StrOrNull(off + offsetof(PRINTER_INFO_4W, pServerName), server_unc);
      break;
    }
    case 5: {
      PRINTER_INFO_5W r{};
      r.Attributes = attrs;
      r.DeviceNotSelectedTimeout = 15000;  // the spooler's defaults, in milliseconds
      r.TransmissionRetryTimeout = 45000;
      pk.Put(off, r);
      pk.Str(off + offsetof(PRINTER_INFO_5W, pPrinterName), full);
      pk.Str(off + offsetof(PRINTER_INFO_5W, pPortName), p.port);
      break;
    }
    case 7: {
      PRINTER_INFO_7W r{};
      r.dwAction = p.object_guid.empty() ? DSPRINT_UNPUBLISH : DSPRINT_PUBLISH;
      pk.Put(off, r);
      pk.StrOrNull(off + offsetof(PRINTER_INFO_7W, pszObjectGUID), p.object_guid);
      break;
    }
    case 8:
    case 9: {
      static_assert(offsetof(PRINTER_INFO_8W, pDevMode) == offsetof(PRINTER_INFO_9W, pDevMode));
      pk.Put(off, PRINTER_INFO_8W{});
      std::vector<BYTE> dm = level == 8 ? SplReadDevmode(dir) : own ? *own : std::vector<BYTE>();
      if (!dm.empty()) pk.Bytes(off + offsetof(PRINTER_INFO_8W, pDevMode), dm.data(), dm.size());
      break;
    }
    default: break;
  }
}

std::u16string NewGuid() {
  std::random_device rd;
  unsigned v[4] = {rd(), rd(), rd(), rd()};
  char buf[48];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%04X%08X}", v[0], v[1] >> 16,
                (v[1] & 0x0FFF) | 0x4000, (v[2] >> 16 & 0x3FFF) | 0x8000, v[2] & 0xFFFF, v[3]);
  return Utf8ToUtf16(buf);
}

// ---- Connections of the current user ----
std::string ConnectionsPath() {
  std::string root = SplRootDir();
  return root.empty() ? root : root + "/connections/" + SplKey(SplUserName()) + ".txt";
}

// Lines of the connections file; lines that are not "\\SERVER\Name" are kept but not used.
std::vector<std::string> ReadConnectionLines() {
  std::vector<std::string> lines;
  std::string text;
  if (!SplReadFile(ConnectionsPath(), text, 1u << 20)) return lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    if (e > i) lines.push_back(text.substr(i, e - i));
    i = e + 1;
  }
  return lines;
}

DWORD WriteConnectionLines(const std::vector<std::string>& lines) {
  std::string path = ConnectionsPath();
  if (path.empty()) return ERROR_NOT_READY;
  std::string text;
  for (auto& l : lines) text += l + "\n";
  if (!SplMakeDirs(path.substr(0, path.rfind('/')))) return ERROR_CANTWRITE;
  return SplWriteAtomic(path, text) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

struct Listed {
  std::u16string server;
  std::string dir;
  SplPrinter p;
};

void AddNamespace(std::u16string_view server, std::vector<Listed>& out) {
  std::string ns = SplNamespaceDir(server);
  for (auto& [key, p] : SplListPrinters(ns))
    out.push_back({std::u16string(server), SplPrinterDir(ns, key), p});
}

void AddConnections(std::vector<Listed>& out) {
  for (auto& line : ReadConnectionLines()) {
    ParsedName n;
    if (ParseName(Utf8ToUtf16(line), n) != ERROR_SUCCESS || n.server.empty() || n.server_only)
      continue;
    std::string ns = SplNamespaceDir(n.server), key = SplKey(n.printer);
    SplPrinter p;
    if (SplLoadPrinter(ns, key, p) == ERROR_SUCCESS)
      out.push_back({n.server, SplPrinterDir(ns, key), p});
  }
}

DWORD ApplyCommand(const std::string& ns_dir, SplPrinter& p, DWORD command, LPBYTE info) {
  switch (command) {
    case 0: return ERROR_SUCCESS;
    case PRINTER_CONTROL_PAUSE: p.status |= PRINTER_STATUS_PAUSED; return ERROR_SUCCESS;
    case PRINTER_CONTROL_RESUME: p.status &= ~PRINTER_STATUS_PAUSED; return ERROR_SUCCESS;
    case PRINTER_CONTROL_PURGE: SplPurgeJobs(ns_dir, p.id); return ERROR_SUCCESS;
    case PRINTER_CONTROL_SET_STATUS:
      if (!info) return ERROR_INVALID_PARAMETER;
      std::memcpy(&p.status, info, sizeof(DWORD));
      return ERROR_SUCCESS;
    default: return ERROR_INVALID_PRINTER_COMMAND;
  }
}

// Level 2: the fields a caller may change. Null text keeps name, port, driver, print
// processor and data type (a record needs them) and empties the optional texts.
DWORD ApplyLevel2(SplHandle& h, const PRINTER_INFO_2W& in, SplPrinter& p, std::string& dir) {
  WriteNote note;
  auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
  if (in.pDriverName && *in.pDriverName && !WEqualNoCase(in.pDriverName, p.driver)) {
    SplDriver d;
    DWORD err = SplLoadDriver(in.pDriverName, d);
    if (err != ERROR_SUCCESS) return err;
    p.driver = d.name;
  }
  std::vector<BYTE> dm;
  if (in.pDevMode && !SplCopyDevmode(in.pDevMode, dm)) return ERROR_INVALID_PARAMETER;
  std::string key;
  {
    std::lock_guard<std::mutex> g(h.lock);
    key = h.key;
  }
  std::u16string new_name = p.name;
  if (in.pPrinterName && *in.pPrinterName && std::u16string_view(in.pPrinterName) != p.name) {
    // A connection names the printer "\\SERVER\Name"; only the last part is the name.
    std::u16string_view name(in.pPrinterName);
    if (!h.server.empty() && name.size() > 2 && name[0] == u'\\' && name[1] == u'\\') {
      ParsedName n;
      if (ParseName(name, n) != ERROR_SUCCESS || n.server_only || n.server != h.server)
        return ERROR_INVALID_PRINTER_NAME;
      new_name = n.printer;
    } else {
      new_name = name;
    }
    DWORD err = SplValidatePrinterName(new_name);
    if (err != ERROR_SUCCESS) return err;
  }
  if (in.pPortName && *in.pPortName) p.port = in.pPortName;
  if (in.pPrintProcessor && *in.pPrintProcessor) p.print_processor = in.pPrintProcessor;
  if (in.pDatatype && *in.pDatatype) p.datatype = in.pDatatype;
  p.share = text(in.pShareName);
  p.comment = text(in.pComment);
  p.location = text(in.pLocation);
  p.sep_file = text(in.pSepFile);
  p.parameters = text(in.pParameters);
  p.attributes = in.Attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK |
                                   PRINTER_ATTRIBUTE_PUBLISHED);
  p.priority = in.Priority ? in.Priority : p.priority;
  p.default_priority = in.DefaultPriority;
  p.start_time = in.StartTime;
  p.until_time = in.UntilTime;
  std::string new_key = SplKey(new_name);
  std::string to = SplPrinterDir(h.ns_dir, new_key);
  if (new_key != key) {
    if (SplExists(to)) return ERROR_PRINTER_ALREADY_EXISTS;
    if (std::rename(dir.c_str(), to.c_str()) != 0) return ERROR_CANTWRITE;
  }
  p.name = new_name;
  DWORD err = SplSavePrinter(h.ns_dir, new_key, p);
  if (err != ERROR_SUCCESS) {
    if (new_key != key) std::rename(to.c_str(), dir.c_str());
    return err;
  }
  if (new_key != key) {
    std::lock_guard<std::mutex> g(h.lock);
    h.key = new_key;
    dir = to;
  }
  if (!dm.empty() && !SplWriteDevmode(dir, dm)) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

DWORD ApplyLevel7(const PRINTER_INFO_7W& in, SplPrinter& p) {
  switch (in.dwAction) {
    case DSPRINT_PUBLISH:
    case DSPRINT_REPUBLISH:
      if (p.object_guid.empty() || in.dwAction == DSPRINT_REPUBLISH) p.object_guid = NewGuid();
      return ERROR_SUCCESS;
    case DSPRINT_UPDATE:  // refreshes a published record; nothing to do for an unpublished one
      return ERROR_SUCCESS;
    case DSPRINT_UNPUBLISH: p.object_guid.clear(); return ERROR_SUCCESS;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Level 8: the global default device mode; the caller's own one gives way to it.
DWORD ApplyLevel8(const PRINTER_INFO_8W& in, const SplPrinter& p, const std::string& dir) {
  std::vector<BYTE> dm;
  if (!in.pDevMode || !SplCopyDevmode(in.pDevMode, dm)) return ERROR_INVALID_PARAMETER;
  if (!SplWriteDevmode(dir, dm) || !SplWriteUserDevmode(p.id, {}, {})) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

// Level 9: the caller's own default device mode, written for the driver installed now; null
// removes it. Any user may keep one of their own.
DWORD ApplyLevel9(const PRINTER_INFO_9W& in, const SplPrinter& p) {
  std::vector<BYTE> dm;
  if (in.pDevMode && !SplCopyDevmode(in.pDevMode, dm)) return ERROR_INVALID_PARAMETER;
  SplDriver d;
  std::string installed = SplLoadDriver(p.driver, d) == ERROR_SUCCESS ? d.installed : "";
  return SplWriteUserDevmode(p.id, dm, installed) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// What a change leaves for the printer's driver to hear, once the spooler lock is released.
struct SetPrinterEvent {
  std::u16string driver, printer;
  PRINTER_EVENT_ATTRIBUTES_INFO attributes{};
  bool attributes_changed = false;
};

DWORD SetPrinterImpl(HANDLE hPrinter, DWORD level, LPBYTE info, DWORD command,
                     SetPrinterEvent& event) {
  auto h = SplGetHandle(hPrinter, kSplPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (level != 0 && level != 2 && level != 7 && level != 8 && level != 9)
    return ERROR_INVALID_LEVEL;
  if (level != 9 && !(h->granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (command > PRINTER_CONTROL_SET_STATUS) return ERROR_INVALID_PRINTER_COMMAND;
  // A status needs the DWORD that only level 0 passes; the device-mode levels take no command.
  if ((level == 0 && command == 0) || (level != 0 && command == PRINTER_CONTROL_SET_STATUS) ||
      ((level == 8 || level == 9) && command != 0))
    return ERROR_INVALID_PRINTER_COMMAND;
  if (level != 0 && !info) return ERROR_INVALID_PARAMETER;
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  SplPrinter p;
  std::string dir;
  DWORD err = SplResolve(*h, p, dir);
  if (err != ERROR_SUCCESS) return err;
  if (level == 8) {
    PRINTER_INFO_8W in;
    std::memcpy(&in, info, sizeof in);
    return ApplyLevel8(in, p, dir);
  }
  if (level == 9) {
    PRINTER_INFO_9W in;
    std::memcpy(&in, info, sizeof in);
    return ApplyLevel9(in, p);
  }
  const DWORD old_attributes = Attributes(h->server, p);
  if (level == 2) {
    PRINTER_INFO_2W in;
    std::memcpy(&in, info, sizeof in);
    if ((err = ApplyLevel2(*h, in, p, dir)) != ERROR_SUCCESS) return err;
    // A new default for everyone: the caller reads back what was written, not an own one.
    if (in.pDevMode && !SplWriteUserDevmode(p.id, {}, {})) return ERROR_CANTWRITE;
  } else if (level == 7) {
    PRINTER_INFO_7W in;
    std::memcpy(&in, info, sizeof in);
    if ((err = ApplyLevel7(in, p)) != ERROR_SUCCESS) return err;
  }
  if ((err = ApplyCommand(h->ns_dir, p, command, level == 0 ? info : nullptr)) != ERROR_SUCCESS)
    return err;
  std::string key;
  {
    std::lock_guard<std::mutex> g(h->lock);
    key = h->key;
  }
  if ((err = SplSavePrinter(h->ns_dir, key, p)) != ERROR_SUCCESS) return err;
  // Only a record of level 2 changes what the printer is; a publishing change is not that.
  const DWORD new_attributes = Attributes(h->server, p);
  if (level == 2 && new_attributes != old_attributes) {
    event.driver = p.driver;
    event.printer = SplFullName(*h, p);
    event.attributes = {sizeof(PRINTER_EVENT_ATTRIBUTES_INFO), old_attributes, new_attributes};
    event.attributes_changed = true;
  }
  return ERROR_SUCCESS;
}

// The caller's own default device mode of the printer, empty when the user has none. One
// written for an earlier installation of the driver is converted by the driver now and kept
// so; when the driver refuses, the one stored is handed out and kept for this installation (the
// driver is asked once, as for the stored defaults at an upgrade). Call with no lock held.
std::vector<BYTE> OwnDevmode(const SplHandle& h, const SplPrinter& p) {
  std::string installed;
  std::vector<BYTE> own = SplReadUserDevmode(p.id, installed);
  SplDriver d;
  // The driver reading the printer back while the spooler calls it sees the one stored.
  if (own.empty() || SplInDriverCall() || SplLoadDriver(p.driver, d) != ERROR_SUCCESS ||
      d.installed == installed)
    return own;
  std::vector<BYTE> converted = SplConvertDevmode(p.driver, SplFullName(h, p), own);
  if (!converted.empty()) own = std::move(converted);
  SplLock lock;
  std::string check;
  // Only a file still as it was read is replaced (another writer may have set a new one).
  if (lock.ok() && !SplReadUserDevmode(p.id, check).empty() && check == installed)
    SplWriteUserDevmode(p.id, own, d.installed);
  return own;
}

DWORD OpenPrinterImpl(LPWSTR name, LPHANDLE ph, LPPRINTER_DEFAULTSW def) {
  if (SplRootDir().empty()) return ERROR_NOT_READY;
  ACCESS_MASK desired = def ? def->DesiredAccess : 0;
  ParsedName n;
  if (name && *name) {
    DWORD err = ParseName(name, n);
    if (err != ERROR_SUCCESS) return err;
  } else {
    n.server_only = true;
  }
  ACCESS_MASK granted = 0;
  DWORD err = Grant(desired, n.server_only, granted);
  if (err != ERROR_SUCCESS) return err;
  std::string ns = SplNamespaceDir(n.server);
  if (n.server_only) {
    auto h = std::make_shared<SplHandle>();
    h->role = kSplServer;
    h->server = n.server;
    h->ns_dir = ns;
    h->granted = granted;
    *ph = HandleInsert(h);
    return ERROR_SUCCESS;
  }
  std::string key = SplKey(n.printer);
  SplPrinter p;
  if (SplLoadPrinter(ns, key, p) != ERROR_SUCCESS) return ERROR_INVALID_PRINTER_NAME;
  std::vector<BYTE> dm;
  if (def && def->pDevMode && !SplCopyDevmode(def->pDevMode, dm)) return ERROR_INVALID_PARAMETER;
  HANDLE hp = NewPrinterHandle(n.server, ns, key, p, granted);
  if (auto h = SplGetHandle(hp, kSplPrinter)) h->devmode = std::move(dm);
  *ph = hp;
  return ERROR_SUCCESS;
}

DWORD EnumPrintersImpl(DWORD flags, LPWSTR name, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed,
                       LPDWORD returned) {
  if (level != 1 && level != 2 && level != 4 && level != 5) return ERROR_INVALID_LEVEL;
  if (!needed || !returned) return ERROR_INVALID_PARAMETER;
  *returned = 0;
  if (SplRootDir().empty()) return ERROR_NOT_READY;
  std::vector<Listed> list;
  if ((flags & PRINTER_ENUM_NAME) && name && *name) {
    ParsedName n;
    if (ParseName(name, n) != ERROR_SUCCESS || !n.server_only) return ERROR_INVALID_NAME;
    AddNamespace(n.server, list);
  } else if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
    AddNamespace(u"", list);
  }
  if (flags & PRINTER_ENUM_CONNECTIONS) AddConnections(list);
  size_t rec = RecordSize(level);
  SplPacker pk(rec * list.size());
  for (size_t i = 0; i < list.size(); ++i)
    PackPrinter(pk, i * rec, level, list[i].server, list[i].p, list[i].dir);
  DWORD err = pk.Emit(buf, cb, needed);
  if (err == ERROR_SUCCESS) *returned = static_cast<DWORD>(list.size());
  return err;
}

// A connection newly recorded gives its printer's driver and full name, for the driver's event.
DWORD AddConnectionImpl(LPWSTR name, std::u16string& driver, std::u16string& added) {
  if (!name) return ERROR_INVALID_PARAMETER;
  ParsedName n;
  if (ParseName(name, n) != ERROR_SUCCESS || n.server.empty() || n.server_only)
    return ERROR_INVALID_PRINTER_NAME;
  SplPrinter p;
  std::string ns = SplNamespaceDir(n.server);
  if (SplLoadPrinter(ns, SplKey(n.printer), p) != ERROR_SUCCESS) return ERROR_INVALID_PRINTER_NAME;
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  std::vector<std::string> lines = ReadConnectionLines();
  std::u16string full = SplFullName(n.server, p);
  for (auto& l : lines)
    if (WEqualNoCase(Utf8ToUtf16(l), full)) return ERROR_SUCCESS;
  lines.push_back(Utf16ToUtf8(full));
  DWORD err = WriteConnectionLines(lines);
  if (err == ERROR_SUCCESS) {
    driver = p.driver;
    added = full;
  }
  return err;
}

// Tells the driver of a recorded connection that it is going away (before it goes).
void RaiseDeleteConnection(std::u16string_view name) {
  for (auto& line : ReadConnectionLines()) {
    std::u16string full = Utf8ToUtf16(line);
    if (!WEqualNoCase(full, name)) continue;
    ParsedName n;
    SplPrinter p;
    if (ParseName(full, n) != ERROR_SUCCESS || n.server.empty() || n.server_only ||
        SplLoadPrinter(SplNamespaceDir(n.server), SplKey(n.printer), p) != ERROR_SUCCESS)
      return;
    SplRaisePrinterEvent(p.driver, SplFullName(n.server, p), PRINTER_EVENT_DELETE_CONNECTION);
    return;
  }
}

DWORD DeleteConnectionImpl(LPWSTR name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  std::vector<std::string> lines = ReadConnectionLines();
  size_t before = lines.size();
  std::erase_if(lines, [&](const std::string& l) { return WEqualNoCase(Utf8ToUtf16(l), name); });
  if (lines.size() == before) return ERROR_INVALID_PRINTER_NAME;
  return WriteConnectionLines(lines);
}

DWORD AddServerPrinterImpl(LPCWSTR server, PRINTER_INFO_2W* info) {
  if (!server || !info) return ERROR_INVALID_PARAMETER;
  std::u16string_view s(server);
  if (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\') s.remove_prefix(2);
  if (s.empty() || s.size() > 63) return ERROR_INVALID_PARAMETER;
  for (char16_t c : s)
    if (c < 32 || c == u'\\' || c == u'/' || c == u',') return ERROR_INVALID_PARAMETER;
  std::string ns = SplNamespaceDir(s);
  if (ns.empty()) return ERROR_NOT_READY;
  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  if (!SplIsThisComputer(s) && SplServerName(s).empty()) {
    if (!SplMakeDirs(ns) ||
        !SplWriteAtomic(ns + "/server.ini", SplFormatFields({{"Name", Utf16ToUtf8(s)}})))
      return ERROR_CANTWRITE;
  }
  std::string key;
  SplPrinter made;
  return SplCreatePrinter(ns, info, key, made);
}

}  // namespace

}  // namespace vxp

using namespace vxp;

VXP_API HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    DWORD err = ERROR_SUCCESS;
    if (Level != 2) {
      err = ERROR_INVALID_LEVEL;
    } else if (!pPrinter) {
      err = ERROR_INVALID_PARAMETER;
    } else if (pName && *pName &&
               !(pName[0] == u'\\' && pName[1] == u'\\' && SplIsThisComputer(pName + 2))) {
      err = ERROR_INVALID_NAME;
    } else if (SplRootDir().empty()) {
      err = ERROR_NOT_READY;
    } else if (!SplIsAdmin()) {
      err = ERROR_ACCESS_DENIED;
    }
    if (err != ERROR_SUCCESS) {
      SetLastError(err);
      return nullptr;
    }
    PRINTER_INFO_2W info;
    std::memcpy(&info, pPrinter, sizeof info);
    std::string ns = SplNamespaceDir(u""), key;
    SplPrinter made;
    {
      SplLock lock;
      err = lock.ok() ? SplCreatePrinter(ns, &info, key, made) : ERROR_CANTWRITE;
    }
    if (err != ERROR_SUCCESS) {
      SetLastError(err);
      return nullptr;
    }
    HANDLE h = NewPrinterHandle(u"", ns, key, made, PRINTER_ALL_ACCESS);
    // Committed, and no lock held: the driver sets its printer up (and gives it a device mode
    // when the caller gave none).
    if (h) SplRaiseInitialize(h, info.pDevMode == nullptr);
    return h;
  });
}

VXP_API BOOL DeletePrinter(HANDLE hPrinter) {
  WriteNote note;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = SplGetHandle(hPrinter, kSplPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    if (!(h->granted & (PRINTER_ACCESS_ADMINISTER | DELETE))) return Fail(ERROR_ACCESS_DENIED);
    // The driver hears of it while the printer is still there to be read.
    {
      SplPrinter p;
      std::string dir;
      if (SplResolve(*h, p, dir) == ERROR_SUCCESS)
        SplRaisePrinterEvent(p.driver, SplFullName(*h, p), PRINTER_EVENT_DELETE);
    }
    SplLock lock;
    if (!lock.ok()) return Fail(ERROR_CANTWRITE);
    SplPrinter p;
    std::string dir;
    DWORD err = SplResolve(*h, p, dir);
    if (err != ERROR_SUCCESS) return Fail(err);
    // Out of the printers folder first, so no reader ever sees half a printer.
    std::string gone = h->ns_dir + "/deleted." + p.id;
    if (std::rename(dir.c_str(), gone.c_str()) != 0) return Fail(ERROR_CANTWRITE);
    SplRemoveTree(gone);
    SplPurgeJobs(h->ns_dir, p.id);
    SplWriteUserDevmode(p.id, {}, {});  // the caller's own default goes with it
    return TRUE;
  });
}

VXP_API BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    DWORD err = OpenPrinterImpl(pPrinterName, phPrinter, pDefault);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

VXP_API BOOL ClosePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = SplGetHandle(hPrinter, kSplPrinter);
    if (!h) h = SplGetHandle(hPrinter, kSplServer);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    SplDropOpenJob(*h);  // a document still open is abandoned, as when its process dies
    return HandleRemove(hPrinter, kObjPrinter) ? TRUE : Fail(ERROR_INVALID_HANDLE);
  });
}

VXP_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                         LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = SplGetHandle(hPrinter, kSplPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    size_t rec = RecordSize(Level);
    if (rec == 0) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<const SplPrinter> p;
    std::string dir;
    DWORD err = SplResolveShared(*h, p, dir);
    if (err != ERROR_SUCCESS) return Fail(err);
    std::vector<BYTE> own;
    if (Level == 2 || Level == 9) own = OwnDevmode(*h, *p);
    SplPacker pk(rec);
    PackPrinter(pk, 0, Level, h->server, *p, dir, &own);
    err = pk.Emit(pPrinter, cbBuf, pcbNeeded);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

VXP_API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    SetPrinterEvent event;
    DWORD err = SetPrinterImpl(hPrinter, Level, pPrinter, Command, event);
    if (err != ERROR_SUCCESS) return Fail(err);
    // Committed, and no lock held: the driver hears of the new attributes.
    if (event.attributes_changed)
      SplRaisePrinterEvent(event.driver, event.printer, PRINTER_EVENT_ATTRIBUTES_CHANGED,
                           reinterpret_cast<LPARAM>(&event.attributes));
    return TRUE;
  });
}

VXP_API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                           LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    DWORD err = EnumPrintersImpl(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

VXP_API BOOL AddPrinterConnectionW(LPWSTR pName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string driver, added;
    DWORD err = AddConnectionImpl(pName, driver, added);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (!added.empty())
      SplRaisePrinterEvent(driver, added, PRINTER_EVENT_ADD_CONNECTION);
    return TRUE;
  });
}

VXP_API BOOL DeletePrinterConnectionW(LPWSTR pName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (pName) RaiseDeleteConnection(pName);
    DWORD err = DeleteConnectionImpl(pName);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}

VXP_API BOOL VxpAddServerPrinter(LPCWSTR server, PRINTER_INFO_2W* info) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    DWORD err = AddServerPrinterImpl(server, info);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}
