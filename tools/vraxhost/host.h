// vraxhost: the host program of the stand-in machine. Shared declarations of its commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DEVMODEW;
struct DriverContext;
struct JdResult;
struct VxpModuleTag;

namespace host {

// What the command line chose, after the global options.
struct Options {
  std::string machine;   // Linux folder of the machine
  std::string libs_dir;  // where the built driver libraries are
  std::string data_dir;  // what ships with the driver (data/)
};

// Exit codes: 0 done, 1 the command failed, 2 bad usage.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int CmdMachineInit(const Options& opt, const std::vector<std::string>& args);
int CmdMachineBatch(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterAdd(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterList(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterShow(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterRename(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterConnect(const Options& opt, const std::vector<std::string>& args);
int CmdPrint(const Options& opt, const std::vector<std::string>& args);
int CmdPrintJob(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterExport(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterImport(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterPresets(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterPreset(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterDevmode(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterDefaults(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterCaps(const Options& opt, const std::vector<std::string>& args);
int CmdPrinterProperties(const Options& opt, const std::vector<std::string>& args);
int CmdApiCaps(const Options& opt, const std::vector<std::string>& args);
int CmdDecode(const Options& opt, const std::vector<std::string>& args);
int CmdApiSet(const Options& opt, const std::vector<std::string>& args);
int CmdPjl(const Options& opt, const std::vector<std::string>& args);

// Opens the printer for use; prints the error and returns null when it cannot.
void* OpenForUse(const std::string& name);
// After `printer add`: what the spooler's install through the driver left, step by step (the
// driver's set-up of the printer, the default device mode it gave, the lists). An exit code.
int ReportInstalledPrinter(const std::string& name);
// Prints the key names the printer's section of the machine's batch file holds ("batch section
// WHEN: …"), when the machine has that file.
void PrintBatchSection(const std::string& printer, const char* when);
// Prints how many presets, quality entries, stamps and custom sizes the printer's lists hold.
void PrintListCounts(void* printer);

// The context a settings sheet of the printer would use (interface build, a settings session);
// released with the object. get() is null when none could be made.
class HostContext {
 public:
  explicit HostContext(void* printer);
  ~HostContext();
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;
  ::DriverContext* get() const { return ctx_; }

 private:
  ::DriverContext* ctx_;
};

// The folder of the printer's driver library, with its trailing backslash; empty when the
// spooler cannot say.
std::u16string DriverFolder(void* printer);

// The printer's VRAXEXC.DLL, loaded from the printer's driver folder as an outside application
// loads it, and the printer's name in the system code page, as applications pass it; unloaded
// when the object goes. ok() is false once the reason was printed ("vraxhost: COMMAND: ...").
class ExcLibrary {
 public:
  ExcLibrary(const std::string& printer, const char* command);
  ~ExcLibrary();
  ExcLibrary(const ExcLibrary&) = delete;
  ExcLibrary& operator=(const ExcLibrary&) = delete;
  bool ok() const { return module_ != nullptr; }
  const char* printerName() const { return ansi_; }
  // Resolves one export by name; prints the missing one.
  template <class Fn>
  bool Resolve(const char* name, Fn& fn) const {
    fn = reinterpret_cast<Fn>(ResolveAddress(name));
    return fn != nullptr;
  }

 private:
  void* ResolveAddress(const char* name) const;
  ::VxpModuleTag* module_ = nullptr;
  const char* command_;
  char ansi_[260] = {};
};

// Chooses the machine for this process; prints a clear message and returns false when the
// folder is not a machine.
bool UseMachine(const Options& opt);
// Prints "vraxhost: <what>: <system message for code>" on stderr.
void ReportError(const std::string& what, unsigned long code);

// True for a value or field name that marks a secret; such values are never printed.
bool IsSecretName(const std::string& name);
// Prints the device settings the store holds for the printer, one "field = value" line each,
// through a context of the interface build (which loads them as the driver does).
void PrintDeviceSettings(void* printer);
// An item's stored value as text: signed or unsigned integers, 0/1 for bits, quoted text.
std::string ValueText(const struct DriverContext* ctx, const struct SettingItem& row);

// A device-mode field given on the command line (-O field=value).
struct FieldOverride {
  std::string field, value;
};
// The printer's device mode as a print dialog hands it to the application: the printer's
// defaults merged by the interface build, the overrides written into it (a public field with
// its dmFields bit), and the result merged again as the driver takes a dialog's device mode
// back. Prints the reason and returns false for an unknown field, a field that holds no
// number, a value out of the field's range, or a value the driver does not keep.
bool DialogDevmode(void* printer, const std::vector<FieldOverride>& overrides,
                   std::vector<uint8_t>& devmode);

// Prints the device-mode items of `incoming` (null: none) merged into the printer's defaults,
// one "name = value" line each, as `printer devmode` shows them; writes the result to out_path
// when given. The caller vouches for incoming's declared sizes. An exit code.
int PrintMergedDevmode(void* printer, const std::string& name, ::DEVMODEW* incoming,
                       const char* out_path);

// The most `decode` and `print --png` read from a device or pipe, whose end is not known
// beforehand: the whole job is held in memory to be listed and drawn.
constexpr size_t kMaxJobFileBytes = size_t(256) << 20;
// The largest regular file they read: its size is known before reading, and raster jobs the
// driver writes unpacked pass the stream bound.
constexpr uint64_t kMaxJobRegularFileBytes = uint64_t(4) << 30;
// Reads a whole file; false with errno set when it cannot be opened or read, EFBIG when it
// holds too much. A regular file is taken at its size up to kMaxJobRegularFileBytes; a device
// or pipe is read up to `limit`, never further.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   size_t limit = kMaxJobFileBytes);
// Draws every page of a decoded job into DIR/page-N.png (DIR made when missing), naming each
// file on stderr with `who` before the messages. False when a page was not drawn or written.
bool WriteDecodedPages(const std::vector<uint8_t>& bytes, const ::JdResult& result,
                       const std::string& dir, const char* who);

std::u16string Wide(const std::string& utf8);
std::string Narrow(const char16_t* wide);

}  // namespace host
