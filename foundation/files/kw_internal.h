// Shared by the file-object modules: the check that stops the program when a dead or foreign
// object is used (a programming error, never caused by file contents).
#pragma once

[[noreturn]] void kw_assert_fail(const char *text, const char *module, int line);

#define KW_ASSERT(condition, text, module) \
    ((condition) ? (void)0 : kw_assert_fail(text, module, __LINE__))

// The error code for a failed C library call: errno, or 5 when errno says nothing.
int kw_errno_or_eio();

// A lock change's flush: what was written goes to the system, where the next holder of the lock
// reads it, without a commit to disk (disk files); other classes flush.
struct KFILE;
int kw_disk_handover(KFILE *file);
