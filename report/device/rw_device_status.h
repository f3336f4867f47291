// The statuses the output layer reports (devices, description files, output files, spooling,
// the drivers). Those with context 6 name a file: the caller puts it into error-context slot 3
// first (rw_error_file below does both).
#pragma once

#include "report/errors/rw_errors.h"

constexpr RwStatus RW_ERR_NO_DESTINATION = 0x01010003; // "No output file, SPOOL device capability, ..."
constexpr RwStatus RW_ERR_OPEN_BINARY = 0x01060004;    // "Cannot open binary file for input."
constexpr RwStatus RW_ERR_CREATE_FILE = 0x01060005;    // "Cannot create file for output."
constexpr RwStatus RW_WARN_CANCELED = 0x10060007;      // "Output canceled."
constexpr RwStatus RW_ERR_CORRUPT = 0x01060008;        // "The binary report file is corrupt."
constexpr RwStatus RW_ERR_CAPABILITY = 0x01060011;     // "Capability too long."
constexpr RwStatus RW_ERR_WRONG_VERSION = 0x0106001f;  // "Input file is wrong version."
constexpr RwStatus RW_ERR_SPOOL = 0x01060029;          // "Cannot open device SPOOL capability."
constexpr RwStatus RW_WARN_TRUNCATING = 0x1001003e;    // "Truncating lines in report."
constexpr RwStatus RW_ERR_METAFILE_OUTPUT = 0x0101004e; // "An output file must be specified ... metafile driver."
// The user closed the progress window: the run unwinds without a message.
constexpr RwStatus RW_STATUS_CANCEL = 0x05010000;

// Reports a status that names a file (slot 3 holds the name for the message).
inline int rw_error_file(RwStatus status, const char *name)
{
    rw_error_context(RW_SLOT_FILE, name ? name : "");
    const int shown = rw_error(status);
    rw_error_context(RW_SLOT_FILE, nullptr);
    return shown;
}
