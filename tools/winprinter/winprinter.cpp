// Adds the printer tests' printer to the Wine prefix it runs in: the PPD file given (copied into
// the printer driver folder), a driver over Wine's PostScript driver that uses it, a printer of
// that driver on "FILE:", made the default printer. Says what failed: another Wine version may
// want the driver added differently.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>

namespace {

const char kDriver[] = "Vellumcast Test PostScript";
const char kPrinter[] = "Vellumcast Test Printer";
const char kEnvironment[] = "Windows x64";

int fail(const char *what)
{
    std::fprintf(stderr, "printer setup: %s failed (error %lu)\n", what, GetLastError());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnttest_printer PPD_FILE\n");
        return 2;
    }
    char folder[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char *>(kEnvironment), 1, reinterpret_cast<BYTE *>(folder),
                                    sizeof folder, &needed))
        return fail("GetPrinterDriverDirectory");
    CreateDirectoryA(folder, nullptr);
    const std::string ppd = std::string(folder) + "\\vnttest.ppd";
    if (!CopyFileA(argv[1], ppd.c_str(), FALSE))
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

    PRINTER_INFO_2A printer{};
    printer.pPrinterName = const_cast<char *>(kPrinter);
    printer.pPortName = const_cast<char *>("FILE:");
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
    std::printf("printer setup: \"%s\" on FILE: is the default printer\n", kPrinter);
    return 0;
}
