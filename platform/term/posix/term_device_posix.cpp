// The terminal device on POSIX systems (see term_device.h).
//
// Restoring is kept to what a signal handler may do: the saved settings and the two state
// flags live in plain statics, and the way back is tcsetattr and one write of a fixed text.
// Every exit path funnels into restore_now(): the device's stop, atexit, the fatal signals
// (which then die of their signal as before, so the parent sees how the program ended) and
// SIGTSTP (which stops the program for real and takes the terminal again on SIGCONT).
//
// The interrupt key (Ctrl-C) ends the program by its signal, unless the key file names it: it is
// then read as any other key while the device runs (the runtime's key files make it CLAPP, so
// that the application closes as its Exit does and may ask first). Ctrl-\ keeps its signal.
//
// The suspend key (Ctrl-Z) is read as a key while the device runs, not left to the terminal:
// the terminal would stop every process of the job at once, and a parent such as make then
// stops before this program has handed the terminal back; the shell takes the terminal, the
// hand-back is stopped by SIGTTOU, and the first fg only finishes the hand-back, after which
// the program stops again, alone. Read as a key, the terminal is handed back first and the
// whole process group is stopped after, so one fg brings everything back.
//
// While the display is up, what the program writes to standard error (when that is the
// terminal) would land in the middle of the display and vanish with the alternate screen: it
// goes to an unlinked temporary file instead and is written out once the terminal is back.
#include "platform/term/term_device.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "foundation/os/os_host.h"
#include "platform/term/term_output.h"
#include "manager/term/keysets.h"
#include "manager/display/sm_display.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kError = 2;
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                 SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr char kEnterScreen[] = "\x1b[?1049h";

struct termios saved_settings;
struct termios raw_settings;
volatile sig_atomic_t have_saved = 0;
volatile sig_atomic_t raw_on = 0;     // the terminal is in raw mode now
volatile sig_atomic_t screen_on = 0;  // the alternate screen is up now
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t mouse_on = 0;   // mouse reports are switched on
// The terminal's own suspend character (Ctrl-Z as a rule), read as a key while raw: see above.
cc_t suspend_character = _POSIX_VDISABLE;
// The terminal's interrupt character (Ctrl-C as a rule), and whether it is read as a key now.
cc_t interrupt_character = _POSIX_VDISABLE;
bool interrupt_is_key = false;
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
// The cursor shape last sent and the bytes that undo it, copied here for the signal handlers
// (set outside them, read inside; a length of 0 while a copy is being changed).
char cursor_shape[32];
char cursor_shape_reset[16];
volatile sig_atomic_t cursor_shape_length = 0;
volatile sig_atomic_t cursor_shape_reset_length = 0;

// Standard error while the display is up: the capture file (opened once, unlinked) and the
// real standard error kept aside (-1 while nothing is captured).
int stderr_capture = -1;
volatile sig_atomic_t stderr_saved = -1;

TermOutput output;
TermUtf8Decoder decoder;
unsigned char input_buffer[256];
int input_count = 0;
int input_at = 0;
bool input_ended = false;
bool bell_rung_for_input = false; // for a character dropped from the input read last
bool handlers_installed = false;

void write_all(const char *bytes, size_t length)
{
    while (length > 0) {
        ssize_t written = write(kOutput, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Sends standard error to the capture file; safe inside a signal handler once the file exists.
void capture_stderr()
{
    if (stderr_saved >= 0 || stderr_capture < 0)
        return;
    int saved = fcntl(kError, F_DUPFD_CLOEXEC, 3);
    if (saved < 0)
        return;
    if (dup2(stderr_capture, kError) < 0) {
        close(saved);
        return;
    }
    stderr_saved = saved;
}

// Gives standard error back and writes out what was captured; safe inside a signal handler.
void release_stderr()
{
    if (stderr_saved < 0)
        return;
    int saved = stderr_saved;
    dup2(saved, kError);
    close(saved);
    stderr_saved = -1;
    if (lseek(stderr_capture, 0, SEEK_SET) != 0)
        return;
    char buffer[512];
    for (;;) {
        ssize_t got = read(stderr_capture, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            ssize_t written = write(kError, buffer + at, static_cast<size_t>(got - at));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            at += written;
        }
    }
    if (ftruncate(stderr_capture, 0) == 0)
        lseek(stderr_capture, 0, SEEK_SET);
}

// Opens the capture file when standard error is a terminal (outside any signal handler).
void prepare_stderr_capture()
{
    if (stderr_capture >= 0 || !isatty(kError))
        return;
    const char *folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vntrun32-stderr-XXXXXX";
    int file = mkostemp(pattern.data(), O_CLOEXEC);
    if (file < 0)
        return;
    unlink(pattern.c_str());
    stderr_capture = file;
}

// Puts the terminal back as it was found; safe inside a signal handler.
void restore_now()
{
    if (screen_on) {
        if (cursor_shape_reset_length > 0)
            write_all(cursor_shape_reset, static_cast<size_t>(cursor_shape_reset_length));
        const char *text = TermOutput::restore_sequence();
        write_all(text, std::strlen(text));
        screen_on = 0;
    }
    if (raw_on && have_saved) {
        tcsetattr(kInput, TCSADRAIN, &saved_settings);
        raw_on = 0;
    }
    release_stderr();
}

// Keeps the copies the signal handlers write in step with the output's cursor shape.
void remember_cursor_shape(const std::string &shape, const std::string &reset)
{
    cursor_shape_length = 0;
    cursor_shape_reset_length = 0;
    if (shape.size() > sizeof cursor_shape || reset.size() > sizeof cursor_shape_reset)
        return; // a shape this long is the video file's oddity: not restored from a signal
    std::memcpy(cursor_shape, shape.data(), shape.size());
    std::memcpy(cursor_shape_reset, reset.data(), reset.size());
    cursor_shape_length = static_cast<sig_atomic_t>(shape.size());
    cursor_shape_reset_length = static_cast<sig_atomic_t>(reset.size());
}

void send_output()
{
    std::string bytes = output.take();
    write_all(bytes.data(), bytes.size());
}

void on_fatal_signal(int signal_number)
{
    int saved_errno = errno;
    restore_now();
    std::signal(signal_number, SIG_DFL);
    errno = saved_errno;
    raise(signal_number); // end as the signal would have ended the program
}

void on_stop_signal(int);

// Stops the program after the terminal was handed back: with kill(0), the whole process group
// (the job a shell stopped, make and its shell included); else the program alone. Running
// again (after SIGCONT) the terminal is taken back and the display repainted. Each flag is set
// before its change is made: a signal arriving in between then undoes a change that may be
// half made, never misses one. Safe inside a signal handler.
void stop_and_take_back(bool was_raw, bool was_screen, bool whole_group)
{
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    if (!whole_group || kill(0, SIGTSTP) != 0)
        raise(SIGTSTP);
    std::signal(SIGTSTP, on_stop_signal);
    if (was_raw && have_saved) {
        raw_on = 1;
        if (tcsetattr(kInput, TCSADRAIN, &raw_settings) != 0)
            raw_on = 0;
    }
    if (was_screen) {
        screen_on = 1;
        write_all(kEnterScreen, sizeof kEnterScreen - 1);
        if (cursor_shape_length > 0)
            write_all(cursor_shape, static_cast<size_t>(cursor_shape_length));
        if (mouse_on)
            write_all(kMouseOn, sizeof kMouseOn - 1);
        capture_stderr();
    }
    continued = 1;
}

void on_stop_signal(int)
{
    int saved_errno = errno;
    bool was_raw = raw_on, was_screen = screen_on;
    restore_now();
    stop_and_take_back(was_raw, was_screen, false);
    errno = saved_errno;
}

// The suspend key: the terminal first, then the process group.
void suspend_by_key()
{
    send_output();
    bool was_raw = raw_on, was_screen = screen_on;
    restore_now();
    stop_and_take_back(was_raw, was_screen, true);
}

void on_resize(int) { resized = 1; }

void install_handlers()
{
    if (handlers_installed)
        return;
    handlers_installed = true;
    std::atexit(restore_now);
    for (int signal_number : kFatalSignals) {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    struct sigaction resize {};
    resize.sa_handler = on_resize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr); // no SA_RESTART: a waiting poll returns at once
}

bool locale_is_utf8()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string text = value;
        for (char &c : text)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
    }
    return false;
}

// Whether a key set of the key file translates the character by itself.
bool key_file_names(cc_t character)
{
    if (character == _POSIX_VDISABLE)
        return false;
    for (KeySet *set = sm_keyset_first(); set; set = set->next) {
        if (!(set->flags & KEYSET_ACTIVE))
            continue;
        for (int i = 0; i < set->count; i++) {
            const KeyTranslation &t = set->entries[i];
            if (static_cast<unsigned char>(t.sequence[0]) == character && t.sequence[1] == '\0')
                return true;
        }
    }
    return false;
}

// The interrupt character follows the key file, which may be read after the device started.
void sync_interrupt_key()
{
    if (!raw_on)
        return;
    bool is_key = key_file_names(interrupt_character);
    if (is_key == interrupt_is_key)
        return;
    raw_settings.c_cc[VINTR] = is_key ? _POSIX_VDISABLE : interrupt_character;
    if (tcsetattr(kInput, TCSADRAIN, &raw_settings) == 0)
        interrupt_is_key = is_key;
}

int start_device()
{
    install_handlers();
    if (raw_on)
        return 0; // started already: the saved settings are the terminal's own
    if (!have_saved) {
        if (tcgetattr(kInput, &saved_settings) != 0)
            return -1;
        have_saved = 1;
    }
    raw_settings = saved_settings;
    raw_settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                    IGNCR | ICRNL | IXON);
    // ISIG stays: Ctrl-\ keeps its signal (and Ctrl-C, unless the key file names it), and the
    // handlers restore; Ctrl-Z is read as a key (see the top of the file).
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw_settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_settings.c_cflag |= CS8;
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    suspend_character = saved_settings.c_cc[VSUSP];
    raw_settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    interrupt_character = saved_settings.c_cc[VINTR];
    interrupt_is_key = key_file_names(interrupt_character);
    if (interrupt_is_key)
        raw_settings.c_cc[VINTR] = _POSIX_VDISABLE;
    raw_on = 1; // before the change, so that a signal in between restores
    if (tcsetattr(kInput, TCSADRAIN, &raw_settings) != 0) {
        raw_on = 0;
        return -1;
    }
    decoder.reset();
    return 0;
}

void stop_device()
{
    send_output();
    if (raw_on && have_saved) {
        tcsetattr(kInput, TCSADRAIN, &saved_settings);
        raw_on = 0;
    }
}

// A key the device makes itself: the window changed size or the program came back from a stop.
int device_key()
{
    if (resized || continued) {
        resized = 0;
        continued = 0;
        return REFR;
    }
    return 0;
}

// Waits at most `milliseconds` (-1 for ever) for input: 1 ready, 0 none, -1 interrupted.
int poll_input(int milliseconds)
{
    struct pollfd watched {kInput, POLLIN, 0};
    int result = poll(&watched, 1, milliseconds);
    if (result < 0)
        return errno == EINTR ? -1 : 0;
    if (result > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(watched.revents & POLLIN))
        input_ended = true;
    return result > 0 ? 1 : 0;
}

bool fill_buffer()
{
    ssize_t got = read(kInput, input_buffer, sizeof input_buffer);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        input_ended = true;
        return false;
    }
    if (got < 0)
        return false;
    input_count = static_cast<int>(got);
    input_at = 0;
    bell_rung_for_input = false;
    return true;
}

int read_key(long argument)
{
    bool blocking = argument == -1;
    sync_interrupt_key();
    for (;;) {
        if (int key = device_key())
            return key;
        while (input_at < input_count) {
            unsigned char byte = input_buffer[input_at++];
            if (byte == suspend_character && suspend_character != _POSIX_VDISABLE && raw_on) {
                suspend_by_key();
                continued = 0;
                return REFR; // back from the stop: the display is drawn again
            }
            int c = output.utf8() ? decoder.feed(byte) : byte;
            if (c >= 0)
                return c;
            // A character the runtime cannot hold is refused as a key is: with the bell, once
            // for what arrived together (a paste of several rings once).
            if (c == TermUtf8Decoder::kDropped && !bell_rung_for_input) {
                bell_rung_for_input = true;
                sm_bel();
            }
        }
        if (input_ended)
            return PI_IO_INPUT_ENDED;
        int ready = poll_input(blocking ? -1 : 0);
        if (ready < 0)
            continue; // a signal: maybe a resize, looked at above
        if (ready == 0 && !input_ended)
            return 0;
        fill_buffer();
    }
}

int wait_for_input(long tenths)
{
    if (resized || continued || input_at < input_count)
        return 1;
    if (input_ended)
        return 1; // the read will tell
    int ready = poll_input(tenths < 0 ? -1 : static_cast<int>(tenths) * 100);
    if (ready < 0)
        return resized || continued ? 1 : 0;
    return ready;
}

int run_command(const char *command, long how)
{
    bool was_raw = raw_on;
    send_output();
    if (was_raw)
        stop_device();
    // A script's shell command goes to the shell whole; any other is split into words and
    // started without a shell, so the values put into it stay single arguments.
    int status = (how & PI_CMD_SHELL) ? os_shell_command(command) : os_spawn(os_split_command(command), true);
    if (was_raw)
        start_device();
    return status;
}

int terminal_io(int code, long argument, void *data)
{
    switch (code) {
    case PI_IO_INIT:
        return start_device();
    case PI_IO_END:
        stop_device();
        return 0;
    case PI_IO_PUTC:
        output.put_char(static_cast<int>(argument));
        return 0;
    case PI_IO_FLUSH:
        send_output();
        return 0;
    case PI_IO_READ:
    case PI_IO_READ_INPUT: {
        int key = read_key(argument);
        if (key > 0) // not "nothing yet" nor the end of the input
            output.input_taken();
        return key;
    }
    case PI_IO_WAIT:
        return wait_for_input(argument);
    case PI_IO_TERMINAL:
        if (argument == PI_TERM_ENTER) {
            screen_on = 1;
            prepare_stderr_capture();
            capture_stderr();
        }
        if (argument == PI_TERM_MOUSE_ON || argument == PI_TERM_MOUSE_OFF)
            mouse_on = argument == PI_TERM_MOUSE_ON;
        output.terminal(static_cast<int>(argument), data);
        if (argument == PI_VCAP_CURSOR_INSERT || argument == PI_VCAP_CURSOR_OVERWRITE)
            remember_cursor_shape(output.cursor_shape(), output.cursor_shape_reset());
        if (argument == PI_TERM_LEAVE) {
            send_output();
            screen_on = 0;
            mouse_on = 0;
            release_stderr();
        }
        return 0;
    case PI_IO_RESET_INPUT:
        tcflush(kInput, TCIFLUSH);
        input_at = input_count = 0;
        decoder.reset();
        return 0;
    case PI_IO_COMMAND:
        return run_command(data ? static_cast<const char *>(data) : "", argument);
    case PI_IO_SLEEP:
        send_output();
        sm_sleep_os(data ? *static_cast<int *>(data) : 0);
        return 0;
    case PI_IO_WINDOW_SIZE: {
        auto *size = static_cast<PiWindowSize *>(data);
        return size && term_device_window_size(&size->rows, &size->columns) == 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

} // namespace

extern "C" int term_device_usable(void) { return isatty(kInput) && isatty(kOutput) ? 1 : 0; }

extern "C" int term_device_install(void)
{
    if (!term_device_usable())
        return -1;
    output.set_utf8(locale_is_utf8());
    pi_set_io_hook(terminal_io);
    return 0;
}

extern "C" int term_device_window_size(int *rows, int *columns)
{
    struct winsize size {};
    if (ioctl(kOutput, TIOCGWINSZ, &size) != 0 || size.ws_row == 0)
        return -1;
    if (rows)
        *rows = size.ws_row;
    if (columns)
        *columns = size.ws_col;
    return 0;
}
