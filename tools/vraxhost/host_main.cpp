// vraxhost: command line of the host program. Parses the global options, finds the built
// driver files and dispatches to the commands.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "tools/vraxhost/host.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/text.h"

namespace host {
namespace {

// Turns an argument list into one call of a command function, whose result becomes the exit
// status, and provides the text, error and machine helpers that the command files share. The main
// function fills an Options object from built-in defaults, then the environment, then the command
// line, so the later source wins. It does not open the machine itself: commands that need one call
// UseMachine before their first spooler or file call. Names travel as UTF-8 inside the host and
// are converted by Wide and Narrow where they meet the wide-character API.
const char kUsage[] =
    "usage: vraxhost [--machine ROOT] [--libs DIR] [--data DIR] COMMAND\n"
    "  machine init [ROOT]                 make a machine (default ROOT ./machine); a ROOT that\n"
    "                                      holds one keeps what is there, missing parts are made\n"
    "  machine batch FILE | --remove       place FILE as the machine's batch-install configuration\n"
    "                                      (C:\\WINDOWS\\system32\\VRAX.ini), read by the driver\n"
    "                                      when it next initialises a printer; lists its sections\n"
    "                                      and key names, never a value; --remove deletes it\n"
    "  printer add NAME [--model FILE] [--driver NAME] [--replace]\n"
    "                                      install the driver and create the printer; the model\n"
    "                                      description must compile, and NAME cannot hold ',' or '\\'\n"
    "  printer list                        list the printers\n"
    "  printer rename OLD NEW              rename a printer as the spooler does, then let the\n"
    "                                      driver move its printer data and settings to NEW\n"
    "  printer connect \\\\SERVER\\NAME [--create]\n"
    "                                      connect to a print server's printer (--create makes\n"
    "                                      it on SERVER first when missing) and play the\n"
    "                                      add-connection event and the client set-up\n"
    "  printer presets NAME                list the printer's presets, quality entries, stamps\n"
    "                                      and custom sizes\n"
    "  printer preset NAME apply N         apply preset N to a fresh context of the interface\n"
    "                                      build and show what changed (nothing is stored);\n"
    "                                      exit 1 when the file could not be used\n"
    "  printer show NAME                   show a printer, its driver files, printer data and\n"
    "                                      device settings (a printer's first show stores\n"
    "                                      its initial settings, as the driver's first use does)\n"
    "  print NAME [--test-page | --reset-document | FILE] [--raster] [-o JOB] [--png DIR]\n"
    "        [-O field=value]...\n"
    "                                      print the test page (the default), the reset\n"
    "                                      document (portrait, landscape, then Letter portrait,\n"
    "                                      with ResetDC between the pages) or FILE (a .png or\n"
    "                                      .jpg image, else text) as an application would: the\n"
    "                                      printer's device mode as a print dialog hands it over,\n"
    "                                      with each -O field (as printer devmode names it) set,\n"
    "                                      --raster for -O vdmImagePrint=1; the job stays in the\n"
    "                                      spooler's store and goes to the printer's port; -o\n"
    "                                      copies it to JOB, --png draws what the printer would\n"
    "                                      print as DIR/page-N.png (exit 1: a malformed job)\n"
    "  printer print NAME [FILE] [--out PREFIX]\n"
    "                                      print FILE (a .png or .jpg image, else text) or the\n"
    "                                      test page through the printer's renderer, and write\n"
    "                                      the pages as PREFIX-N.png (default PREFIX: page): the\n"
    "                                      driver's bands in raster mode, the engine's rendering\n"
    "                                      in vector mode\n"
    "  printer devmode NAME [--in FILE] [--out FILE]\n"
    "                                      merge a device mode (or none) into the printer's\n"
    "                                      defaults and show the result; --out writes the\n"
    "                                      resulting device mode (readable by its owner only)\n"
    "  printer defaults NAME [--user FILE | --global FILE | --drop-user]\n"
    "                                      show the global default device mode (GetPrinterW\n"
    "                                      level 8) and the user's own (level 9); set one of\n"
    "                                      them from a device-mode file first (SetPrinterW)\n"
    "  printer properties NAME [--document] [--page N] [--set CONTROL=VALUE]... [--apply]\n"
    "                    [--answer N]... [--sub-dialog ok|cancel] [--test-page] --png DIR\n"
    "                                      open the printer's property sheet (or a document's)\n"
    "                                      with no screen, set each control (decimal id) as a\n"
    "                                      user would: an edit's text, a check box's 0/1, a list's\n"
    "                                      item by its text or #K, a trackbar's number, a push\n"
    "                                      button's 1 (pressed); a dialog the pages open is\n"
    "                                      answered Cancel (OK with --sub-dialog ok) and listed;\n"
    "                                      write\n"
    "                                      every page (or page N) as DIR/page-N.png; Cancel, or\n"
    "                                      with --apply OK and the resulting device mode printed\n"
    "                                      as printer devmode prints it. Message boxes take the\n"
    "                                      --answer values in order (1 OK, 2 Cancel, 6 Yes, 7 No;\n"
    "                                      then their default) and are listed. --test-page, or a\n"
    "                                      driver without pages, shows the host's test page\n"
    "                                      (exit 1: the sheet or a --set failed)\n"
    "  printer caps NAME                   list what the printer offers: papers, sources,\n"
    "                                      resolutions, finishing, limits (as an application\n"
    "                                      asks the spooler for them)\n"
    "  printer export NAME FILE            save the printer's settings as a settings file\n"
    "  printer import NAME FILE            load a settings file into the printer's settings and\n"
    "                                      store them as its defaults (both work on a scratch\n"
    "                                      copy in the machine's C:\\WINDOWS\\Temp)\n"
    "  api caps NAME                       list every capability of the driver's programming\n"
    "                                      interface (VRAXEXC.DLL) as an application reads it\n"
    "  api set NAME ID FIELD=VALUE...      set status item ID through VRAXEXC.DLL (FIELD: a byte\n"
    "                                      offset, or version, value, value2, value3, value4,\n"
    "                                      switch) and list the status ids it changed\n"
    "  pjl NAME [--values VAR...]          hold a settings session through VRAXEXC.DLL: standard\n"
    "                                      input up to the first empty line is the base, each\n"
    "                                      later line one update (an LF line end gets its CR;\n"
    "                                      lines over 1024 bytes are refused); prints each\n"
    "                                      result and the changes, the final base and the\n"
    "                                      values of VAR (default: every variable of the base).\n"
    "                                      Exit 1 when the session answers -1 or refuses the base\n"
    "  decode JOB [--json] [--png DIR] [--raw-after-header]\n"
    "                                      list a job's records and commands (exit 1: malformed);\n"
    "                                      --png draws each page as DIR/page-N.png;\n"
    "                                      --raw-after-header dumps the bytes between the job\n"
    "                                      header and the next page as they are (pass-through)\n"
    "ROOT defaults to $VRAX_MACHINE, else ./machine.\n";

// The folder the running program lies in.
std::string SelfDir() {
  // The error_code overload keeps a failed read of the link from throwing. This matters because
  // main calls SelfDir before any option is parsed, so even --help depends on it returning.
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link the result is ".", so the libraries and data are then looked for
  // relative to the current directory. Otherwise the program's own file name is dropped:
  // /b/tools/vraxhost gives /b/tools.
  return ec ? std::string(".") : p.parent_path().string();
}

// Uses stat, which follows symbolic links, so a link to a folder counts as a folder. A path that
// is empty, missing or cannot be reached gives false just as a plain file does; callers cannot
// tell these apart.
bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Converts in two passes, the first with no output buffer to learn the length. The length is
// passed explicitly, so no terminator is counted and the result holds exactly the converted units:
// the two bytes C3 A9 give n = 1. A count of zero or less, from empty input or a failed
// conversion, gives an empty string, so a caller cannot see a failure here.
std::u16string Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(n > 0 ? n : 0, u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The counterpart of Wide for terminated strings. The length -1 makes the API measure the text
// itself and count the terminator, so "AB" gives n = 3 and a buffer of three bytes, cut to two at
// the end. Null and empty input return early with an empty string.
std::string Narrow(const char16_t* wide) {
  if (!wide || !*wide) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  // The check is needed because a failed conversion leaves the buffer empty, and pop_back on an
  // empty string is undefined behaviour.
  if (!out.empty()) out.pop_back();  // the terminator
  return out;
}

// Takes the code as a parameter instead of reading GetLastError itself, so a caller can save it
// before cleanup that might change it, as CmdPrinterRename does ahead of ClosePrinter. Codes
// without a wording of their own read "failed".
void ReportError(const std::string& what, unsigned long code) {
  const char* why = "failed";
  switch (code) {
    case ERROR_FILE_NOT_FOUND: why = "not found"; break;
    case ERROR_PATH_NOT_FOUND: why = "folder not found"; break;
    case ERROR_ACCESS_DENIED: why = "access denied"; break;
    case ERROR_NOT_READY: why = "no machine"; break;
    case ERROR_INVALID_PRINTER_NAME: why = "no such printer"; break;
    case ERROR_PRINTER_ALREADY_EXISTS: why = "printer already exists"; break;
    case ERROR_UNKNOWN_PRINTER_DRIVER: why = "unknown printer driver"; break;
    case ERROR_INVALID_DATA: why = "stored data is damaged"; break;
    case ERROR_FILENAME_EXCED_RANGE: why = "path too long"; break;
    case ERROR_FILE_TOO_LARGE: why = "file too large"; break;
    default: break;
  }
  // The number is printed for known codes too, so ERROR_ACCESS_DENIED reads "access denied (error
  // 5)". It goes to standard error, which keeps the results on standard output free of messages.
  std::fprintf(stderr, "vraxhost: %s: %s (error %lu)\n", what.c_str(), why, code);
}

// Selects the machine the later calls work on, so a command has to call it first and stop when it
// returns false. A folder alone is not enough: it must also hold the VXP_MACHINE_INI file, which
// keeps a mistyped ROOT that names some other folder from being used as a machine. The reason is
// already printed on false, so callers add no message.
bool UseMachine(const Options& opt) {
  if (!IsDir(opt.machine) ||
      !std::filesystem::exists(std::filesystem::path(opt.machine) / VXP_MACHINE_INI)) {
    std::fprintf(stderr,
                 "vraxhost: %s is not a machine (make one with: vraxhost machine init %s)\n",
                 opt.machine.c_str(), opt.machine.c_str());
    return false;
  }
  std::error_code ec;
  // Made absolute so that the root does not depend on the current directory afterwards. The
  // normalising works on the text only and resolves no links: "./machine" seen from /home/u
  // becomes /home/u/machine.
  std::string abs = std::filesystem::absolute(opt.machine, ec).lexically_normal().string();
  VxpSetMachineRoot(abs.c_str());
  return true;
}

}  // namespace host

// Settles the defaults first, then reads the options, then picks the command. The order matters:
// the folder checks on the defaults run before the option loop, so a value given with --libs or
// --data is kept as typed and not replaced when it is no folder.
int main(int argc, char** argv) {
  using namespace host;
  Options opt;
  const char* env = std::getenv("VRAX_MACHINE");
  // An environment variable that is set but empty counts as unset; otherwise the root would be an
  // empty path.
  opt.machine = env && *env ? env : "./machine";
  // Both folder defaults build on this. For a program at /b/tools/vraxhost the libraries test
  // looks for /b/tools/../ui64 and, when that exists, libs_dir becomes /b/tools/.. instead of
  // /b/tools.
  std::string self = SelfDir();
  // In the build tree the libraries lie beside tools/; an installed host keeps them beside it.
  opt.libs_dir = IsDir(self + "/../ui64") ? self + "/.." : self;
#ifdef VRAX_SOURCE_DIR
  // Joined by the compiler as adjacent literals, so VRAX_SOURCE_DIR has to be defined as a quoted
  // string.
  opt.data_dir = VRAX_SOURCE_DIR "/data";
#endif
  // Covers a program whose compiled-in source folder is not on this computer: the data folder
  // beside the program is used instead.
  if (!IsDir(opt.data_dir)) opt.data_dir = self + "/data";

  // Collects whatever is not a global option, in order. Global options are recognised anywhere on
  // the line, so "printer list --machine M" works like "--machine M printer list"; a command's own
  // options, such as --create, pass through untouched.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i on past the value, so the loop does not see it again. The value is not inspected:
    // "--machine --libs" takes "--libs" as the root. At the end of the line it returns false and
    // leaves its target alone.
    auto take = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--machine" || a == "--libs" || a == "--data") {
      // Read into a local first, so one check for a missing value serves all three options. When
      // an option is repeated, the last value wins.
      std::string v;
      if (!take(v)) {
        std::fprintf(stderr, "vraxhost: %s needs a value\n%s", a.c_str(), kUsage);
        return kExitUsage;
      }
      (a == "--machine" ? opt.machine : a == "--libs" ? opt.libs_dir : opt.data_dir) = v;
    } else if (a == "-h" || a == "--help") {
      // Help ends the run at once with success and goes to standard output, while usage shown for
      // a mistake goes to standard error with kExitUsage. As this sits in the loop, -h after a
      // command also shows the help and the command does not run.
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else {
      args.push_back(a);
    }
  }
  // The commands without a verb are matched before the two-word check below, so "pjl" alone
  // reaches CmdPjl, which names the missing argument itself. "print NAME" and "printer print NAME"
  // are different commands: the first runs CmdPrintJob, the second CmdPrint.
  if (!args.empty() && args[0] == "print")
    return CmdPrintJob(opt, {args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "decode")
    return CmdDecode(opt, {args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "pjl") return CmdPjl(opt, {args.begin() + 1, args.end()});
  // Guards the read of args[1] below; an empty command line and a lone group name such as
  // "printer" both end here.
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::string group = args[0], verb = args[1];
  // Group and verb are cut off, so a command finds its own first argument at index 0: "printer
  // rename A B" hands over {A, B}, the two names CmdPrinterRename checks for.
  std::vector<std::string> rest(args.begin() + 2, args.end());
  // Group and verb are compared whole and case-sensitively, so "preset" and "presets" cannot be
  // confused and the order of these lines does not matter. A new command needs a line here and its
  // entry in kUsage.
  if (group == "machine" && verb == "init") return CmdMachineInit(opt, rest);
  if (group == "machine" && verb == "batch") return CmdMachineBatch(opt, rest);
  if (group == "printer" && verb == "add") return CmdPrinterAdd(opt, rest);
  if (group == "printer" && verb == "list") return CmdPrinterList(opt, rest);
  if (group == "printer" && verb == "show") return CmdPrinterShow(opt, rest);
  if (group == "printer" && verb == "rename") return CmdPrinterRename(opt, rest);
  if (group == "printer" && verb == "connect") return CmdPrinterConnect(opt, rest);
  if (group == "printer" && verb == "print") return CmdPrint(opt, rest);
  if (group == "printer" && verb == "export") return CmdPrinterExport(opt, rest);
  if (group == "printer" && verb == "import") return CmdPrinterImport(opt, rest);
  if (group == "printer" && verb == "presets") return CmdPrinterPresets(opt, rest);
  if (group == "printer" && verb == "preset") return CmdPrinterPreset(opt, rest);
  if (group == "printer" && verb == "devmode") return CmdPrinterDevmode(opt, rest);
  if (group == "printer" && verb == "defaults") return CmdPrinterDefaults(opt, rest);
  if (group == "printer" && verb == "caps") return CmdPrinterCaps(opt, rest);
  if (group == "printer" && verb == "properties") return CmdPrinterProperties(opt, rest);
  if (group == "api" && verb == "caps") return CmdApiCaps(opt, rest);
  if (group == "api" && verb == "set") return CmdApiSet(opt, rest);
  // Reached when no pair matched, including a known group with an unknown verb. Both words are
  // repeated ahead of the usage text, whose length would otherwise hide what was mistyped.
  std::fprintf(stderr, "vraxhost: unknown command '%s %s'\n%s", group.c_str(), verb.c_str(),
               kUsage);
  return kExitUsage;
}
