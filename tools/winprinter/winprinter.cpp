// vntprinter: gives the Windows installation it runs in (a Wine prefix, as a rule) a PostScript
// printer that prints into a file: the PPD file given (copied into the printer driver folder), a
// driver over Wine's PostScript driver that uses it, a printer of that driver on the port given,
// made the default printer.
//
//   vntprinter [--if-none] PPD_FILE [PORT]
//
// PORT is "FILE:" when not given: Wine then writes into the file the print job names (or into a
// file "FILE:" of the program's working folder when it names none). Under Wine a port that is a
// path of the host ("/home/me/printed.ps") writes every job into that file; it is added to the
// ports the spooler knows first. With --if-none nothing is added when a printer is there already
// (the host's, which Wine takes over from CUPS): the default printer is named instead, so that a
// prefix is given a printer once and a user's own are kept.
//
// Says what failed: another Wine version may want the driver added differently.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kDriver[] = "Vellumcast PostScript";
const char kPrinter[] = "Vellumcast PostScript Printer";
const char kEnvironment[] = "Windows x64";

int fail(const char *what)
{
    std::fprintf(stderr, "vntprinter: %s failed (error %lu)\n", what, GetLastError());
    return 1;
}

// The printers the installation has, local and connected.
DWORD printer_count()
{
    DWORD needed = 0, count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0)
        return 0;
    std::string buffer(needed, '\0');
    if (!EnumPrintersA(flags, nullptr, 4, reinterpret_cast<BYTE *>(buffer.data()), needed, &needed, &count))
        return 0;
    return count;
}

std::string default_printer()
{
    char name[512] = "";
    DWORD size = sizeof name;
    return GetDefaultPrinterA(name, &size) ? name : "";
}

// A port that is a file path of the host: listed among the spooler's ports, as the ports the
// spooler is told of are kept. Other ports ("FILE:", "LPT1:") are there already.
bool add_file_port(const char *port)
{
    if (port[0] != '/')
        return true;
    HKEY ports = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &ports, nullptr) != ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExA(ports, port, 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 1) == ERROR_SUCCESS;
    RegCloseKey(ports);
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    int arg = 1;
    bool if_none = false;
    if (arg < argc && std::strcmp(argv[arg], "--if-none") == 0) {
        if_none = true;
        arg++;
    }
    if (argc - arg < 1 || argc - arg > 2) {
        std::fprintf(stderr, "usage: vntprinter [--if-none] PPD_FILE [PORT]\n");
        return 2;
    }
    const char *ppd_source = argv[arg];
    const char *port = argc - arg == 2 ? argv[arg + 1] : "FILE:";
    if (if_none) {
        if (const DWORD count = printer_count()) {
            std::printf("vntprinter: %lu printer%s there already, the default \"%s\": none added\n", count,
                        count == 1 ? "" : "s", default_printer().c_str());
            return 0;
        }
    }
    char folder[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char *>(kEnvironment), 1, reinterpret_cast<BYTE *>(folder),
                                    sizeof folder, &needed))
        return fail("GetPrinterDriverDirectory");
    CreateDirectoryA(folder, nullptr);
    const std::string ppd = std::string(folder) + "\\vntprint.ppd";
    if (!CopyFileA(ppd_source, ppd.c_str(), FALSE))
        return fail("copying the PPD file into the driver folder");

    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char *>(kDriver);
    driver.pEnvironment = const_cast<char *>(kEnvironment);
    driver.pDriverPath = const_cast<char *>("wineps.drv");
    driver.pDataFile = const_cast<char *>(ppd.c_str());
    driver.pConfigFile = const_cast<char *>("wineps.drv");
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE *>(&driver)) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
        return fail("AddPrinterDriver");

    if (!add_file_port(port))
        return fail("adding the file's port");
    PRINTER_INFO_2A printer{};
    printer.pPrinterName = const_cast<char *>(kPrinter);
    printer.pPortName = const_cast<char *>(port);
    printer.pDriverName = const_cast<char *>(kDriver);
    printer.pPrintProcessor = const_cast<char *>("WinPrint");
    printer.pDatatype = const_cast<char *>("RAW");
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE *>(&printer));
    if (handle)
        ClosePrinter(handle);
    else if (GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
        return fail("AddPrinter");
    if (!SetDefaultPrinterA(kPrinter))
        return fail("SetDefaultPrinter");
    HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
    if (!dc)
        return fail("CreateDC on the new printer");
    DeleteDC(dc);
    std::printf("vntprinter: \"%s\" on %s is the default printer\n", kPrinter, port);
    return 0;
}
