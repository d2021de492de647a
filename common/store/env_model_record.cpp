// The model record of this driver build: the constant values every context copies (defaults of
// the public device-mode fields, file names, identity of the private part, custom paper limits
// and the two printer models served). Only data; nothing ever writes to it.
#include "common/base/context.h"

namespace {

const ModelNameEntry kModels[] = {
    {u"NORVANE VX-C4500 VRAX", {0, 0, 0}, 0},
    {u"NORVANE VX-C3500 VRAX", {0, 0, 0}, 0},
};

}  // namespace

const ModelRecord g_EnvModelRecord = {
    0x401,                        // defSpecVersion
    0x400,                        // defDriverVersion
    u"QX19D170.ini",              // settingsIniName
    u"QX19C124.DLL",              // userModeDriverName
    0x7F03,                       // defFields
    999,                          // maxCopies
    90,                           // orientationAngle
    600,                          // defResolution
    {1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0},
    u"A4",                        // defFormName
    1, 1, 1, 1,                   // ICM method, ICM intent, media type, dither type
    1, 1000,                      // dmScale range
    1, 999,                       // dmCopies range
    0x76697270,                   // "priv"
    322,                          // devmodeVersion
    144,                          // modelNumber
    0,                            // driverType
    600, 600,                     // reset vdmDstResolutionW, vdmDstResolutionH
    0, 0, 0,                      // reset vdmLanguageID, vdmDspLanguageID, vdmDspUnit
    0,                            // reset vdmExtPrintArea
    16,                           // printerLanguageVersion
    u"01.00", u"01.00",           // common-settings block versions
    u"JP",                        // fallbackDriverName
    u"QX19D172.ini",              // defaultsIniName
    u"QX00C140.dll",              // companionDllName
    u"vraxexc.DLL",               // apiDllName
    u"lumo90d64.dll",             // modelResourceDllName
    u"7.60",                      // modelFileVersion
    322,                          // installDevmodeVersion
    6600, 14412, 6600, 21636,     // custom width min/max, length min/max
    u"QXINST.INI",                // installerIniName
    {static_cast<uint16_t>(sizeof kModels / sizeof kModels[0]), kModels},
};
