// The stand-in machine's heap: objects, strings, reference cells, the pending exception and
// attachment of each thread, monitors, the misuse it reports, and the calls of methods.
//
// A reference is the address of a cell that holds its object and its kind; a deleted cell is
// kept (kind 0), so using it again is reported instead of reading freed memory. Natives are
// called through their own function type: every argument that is not floating point passes as
// one 64-bit word, which both x86-64 conventions put where a narrower integer or a pointer of
// the same position goes. A native with a float or double argument is not called (its call
// throws UnsupportedOperationException): the stand-in has no use for one.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/jvm/jvm_model.h"

namespace standin {

namespace {

// Hands out references as cell addresses, keeps each thread's environment and pending exception,
// and runs methods through invoke. Objects reach natives through local_ref and global_ref, which
// append a cell, and come back through deref; delete_ref only marks the cell. The cells, the
// misuse log and the monitors each have a lock of their own, while thread state needs none because
// each thread sees its own copy.
struct RefCell {
    Object *object;
    int kind; // 1 local, 2 global, 0 deleted
};

std::mutex heap_lock;
// A deque because push_back leaves existing elements where they are: references handed out are
// addresses of these cells, and a container that moved its elements would leave them dangling.
std::deque<RefCell> cells;
int live_globals = 0;

std::mutex misuse_lock;
std::vector<std::string> misuse_log;

std::mutex monitor_lock;
// One condition variable serves the monitors of all objects, so a woken thread must check again
// whether its own object is free.
std::condition_variable monitor_free;
// Counts entries, not objects: a thread that enters one monitor twice adds 2.
int held_monitors = 0;

struct ThreadState {
    // Each thread has its own JNIEnv address, but all of them point at the same function table.
    JNIEnv env{&standin_jni_functions};
    bool attached = false;
    Object *pending = nullptr;
};

// The state is built on a thread's first call here and then stays at one address, so the
// environment pointer taken from it is good until the thread ends.
ThreadState &thread_state()
{
    thread_local ThreadState state;
    return state;
}

// A null object gives a null reference and uses no cell. Each other call makes a new cell, so two
// references to one object differ as addresses and are deleted separately.
jobject make_ref(Object *object, int kind)
{
    if (!object)
        return nullptr;
    std::lock_guard<std::mutex> guard(heap_lock);
    cells.push_back(RefCell{object, kind});
    if (kind == 2)
        ++live_globals;
    return reinterpret_cast<jobject>(&cells.back());
}

using Word = long long;
template <std::size_t> using WordAt = Word;

template <class R, std::size_t... I>
R call_words(void *function, JNIEnv *env, jobject receiver, const Word *words, std::index_sequence<I...>)
{
    using Function = R(JNICALL *)(JNIEnv *, jobject, WordAt<I>...);
    return reinterpret_cast<Function>(function)(env, receiver, words[I]...);
}

constexpr std::size_t kMostArguments = 8;

// The argument count must be known at compile time to form the function type, hence one case per
// count. The default stands for exactly 8, so invoke must turn away longer lists first.
template <class R> R call_native(void *function, JNIEnv *env, jobject receiver, const std::vector<Word> &words)
{
    const Word *w = words.data();
    switch (words.size()) {
    case 0: return call_words<R>(function, env, receiver, w, std::make_index_sequence<0>{});
    case 1: return call_words<R>(function, env, receiver, w, std::make_index_sequence<1>{});
    case 2: return call_words<R>(function, env, receiver, w, std::make_index_sequence<2>{});
    case 3: return call_words<R>(function, env, receiver, w, std::make_index_sequence<3>{});
    case 4: return call_words<R>(function, env, receiver, w, std::make_index_sequence<4>{});
    case 5: return call_words<R>(function, env, receiver, w, std::make_index_sequence<5>{});
    case 6: return call_words<R>(function, env, receiver, w, std::make_index_sequence<6>{});
    case 7: return call_words<R>(function, env, receiver, w, std::make_index_sequence<7>{});
    default: return call_words<R>(function, env, receiver, w, std::make_index_sequence<8>{});
    }
}

// Signed types are sign-extended and jboolean and jchar zero-extended, so an int of -1 becomes a
// word with all 64 bits set. F and D have no case and must not get here.
Word word_of(char type, const jvalue &value)
{
    switch (type) {
    case 'Z': return value.z;
    case 'B': return value.b;
    case 'C': return value.c;
    case 'S': return value.s;
    case 'I': return value.i;
    case 'J': return value.j;
    default: return static_cast<Word>(reinterpret_cast<std::intptr_t>(value.l));
    }
}

// A native that returns a narrow type need not set the upper bits of the register, so only the low
// part is kept: for 'I', the word 0x700000005 gives 5.
jvalue value_of(char type, Word word)
{
    jvalue value{};
    switch (type) {
    case 'Z': value.z = static_cast<jboolean>(word & 0xff); break;
    case 'B': value.b = static_cast<jbyte>(word); break;
    case 'C': value.c = static_cast<jchar>(word); break;
    case 'S': value.s = static_cast<jshort>(word); break;
    case 'I': value.i = static_cast<jint>(word); break;
    case 'J': value.j = word; break;
    default: value.l = reinterpret_cast<jobject>(static_cast<std::intptr_t>(word)); break;
    }
    return value;
}

} // namespace

Object *new_object(Class *cls)
{
    auto *object = new Object;
    object->cls = cls;
    return object;
}

Object *new_string(const std::u16string &chars)
{
    Object *string = new_object(class_named("java/lang/String"));
    string->chars = chars;
    return string;
}

Object *new_string_utf8(const char *text)
{
    // UTF-8 as JNI writes it: a NUL as C0 80, each half of a surrogate pair on its own.
    std::u16string chars;
    const auto *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    while (*p) {
        if (p[0] < 0x80) {
            chars += static_cast<char16_t>(*p++);
        } else if ((p[0] & 0xe0) == 0xc0 && (p[1] & 0xc0) == 0x80) {
            chars += static_cast<char16_t>((p[0] & 0x1f) << 6 | (p[1] & 0x3f));
            p += 2;
        } else if ((p[0] & 0xf0) == 0xe0 && (p[1] & 0xc0) == 0x80 && (p[2] & 0xc0) == 0x80) {
            chars += static_cast<char16_t>((p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f));
            p += 3;
        } else {
            // Only one byte is skipped, so decoding resumes at the next one; a four-byte sequence
            // such as F0 9F 98 80 becomes four replacement characters.
            chars += u'\ufffd';
            ++p;
        }
    }
    return new_string(chars);
}

std::string utf8_of(const std::u16string &chars)
{
    std::string text;
    for (char16_t c : chars) {
        // NUL is kept out of the one-byte form and falls to the next branch as C0 80, so the
        // result holds no zero byte. U+20AC takes the last branch and becomes E2 82 AC.
        if (c != 0 && c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xc0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            text += static_cast<char>(0xe0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return text;
}

std::string text_of(const Object *string) { return string ? utf8_of(string->chars) : std::string(); }

jobject local_ref(Object *object) { return make_ref(object, 1); }
jobject global_ref(Object *object) { return make_ref(object, 2); }

// Deleting null succeeds. When the kind does not match, the cell and the global count stay as they
// were, so the reference remains usable and can still be deleted the right way.
bool delete_ref(jobject ref, bool global)
{
    if (!ref)
        return true;
    std::unique_lock<std::mutex> guard(heap_lock);
    auto *cell = reinterpret_cast<RefCell *>(ref);
    const int kind = cell->kind;
    if (kind == (global ? 2 : 1)) {
        cell->kind = 0;
        if (global)
            --live_globals;
        return true;
    }
    // Released first so that misuse, which takes its own lock, does not run while the heap is
    // locked.
    guard.unlock();
    misuse(std::string(global ? "DeleteGlobalRef" : "DeleteLocalRef") +
           (kind == 0 ? " of a deleted reference" : global ? " of a local reference" : " of a global reference"));
    return false;
}

Object *deref(jobject ref)
{
    if (!ref)
        return nullptr;
    auto *cell = reinterpret_cast<RefCell *>(ref);
    if (cell->kind == 0) {
        misuse("a deleted reference used");
        return nullptr;
    }
    return cell->object;
}

int ref_kind(jobject ref) { return ref ? reinterpret_cast<RefCell *>(ref)->kind : 0; }

int global_refs()
{
    std::lock_guard<std::mutex> guard(heap_lock);
    return live_globals;
}

JNIEnv *thread_env() { return &thread_state().env; }
bool thread_attached() { return thread_state().attached; }
void attach_thread(bool attached) { thread_state().attached = attached; }
// Returns the slot itself, so callers also set or clear the exception through it.
Object *&pending() { return thread_state().pending; }

// Replaces an exception that is already pending. The message goes through a temporary string
// object only to be decoded from UTF-8.
void throw_new(const char *class_name, const std::string &message)
{
    Object *thrown = new_object(class_named(class_name));
    Object *chars = new_string_utf8(message.c_str());
    thrown->chars = chars->chars;
    thrown->has_message = true;
    pending() = thrown;
}

void misuse(const std::string &what)
{
    std::lock_guard<std::mutex> guard(misuse_lock);
    misuse_log.push_back(what);
}

// Only reports; the calling function carries on and the exception stays pending.
void check_pending(const char *function)
{
    if (Object *thrown = pending())
        misuse(std::string(function) + " called with " + thrown->cls->name + " pending");
}

std::string take_misuse()
{
    std::lock_guard<std::mutex> guard(misuse_lock);
    std::string text;
    for (const std::string &entry : misuse_log)
        text += (text.empty() ? "" : "|") + entry;
    misuse_log.clear();
    return text;
}

jint monitor_enter(Object *object)
{
    if (!object) {
        throw_new("java/lang/NullPointerException", "MonitorEnter");
        return JNI_ERR;
    }
    std::unique_lock<std::mutex> guard(monitor_lock);
    const std::thread::id me = std::this_thread::get_id();
    // Lets the owner in again at once; another thread sleeps, with monitor_lock released, until
    // the depth is back to 0.
    monitor_free.wait(guard, [&] { return object->depth == 0 || object->owner == me; });
    object->owner = me;
    ++object->depth;
    ++held_monitors;
    return JNI_OK;
}

jint monitor_exit(Object *object)
{
    std::unique_lock<std::mutex> guard(monitor_lock);
    if (!object || object->depth == 0 || object->owner != std::this_thread::get_id()) {
        guard.unlock();
        misuse("MonitorExit of a monitor the thread does not hold");
        throw_new("java/lang/IllegalMonitorStateException", "MonitorExit");
        return JNI_ERR;
    }
    --held_monitors;
    if (--object->depth == 0) {
        object->owner = std::thread::id();
        // Wakes all waiters because they may be waiting for different objects; waking just one
        // could pick a thread whose monitor is still held.
        monitor_free.notify_all();
    }
    return JNI_OK;
}

int monitors_held()
{
    std::lock_guard<std::mutex> guard(monitor_lock);
    return held_monitors;
}

// A C++ body takes precedence and gets the object itself, while a native gets the reference. On
// each refusal an exception is left pending and the result is all zero.
jvalue invoke(JNIEnv *env, Method *method, Object *self, jobject self_ref, const std::vector<jvalue> &args)
{
    jvalue result{};
    if (method->body) {
        Call call{env, method, self, args};
        return method->body(call);
    }
    const std::string where = method->owner->name + "." + method->name + method->signature;
    if (!method->native) {
        throw_new("java/lang/UnsatisfiedLinkError", where);
        return result;
    }
    if (method->parameters.find_first_of("FD") != std::string::npos || args.size() > kMostArguments) {
        throw_new("java/lang/UnsupportedOperationException", "the stand-in does not call " + where);
        return result;
    }
    std::vector<Word> words;
    // Pairs each argument with its type letter by position, so there must be no more arguments
    // than letters in parameters.
    for (std::size_t i = 0; i < args.size(); i++)
        words.push_back(word_of(method->parameters[i], args[i]));
    jobject receiver = self_ref;
    // Without an object reference, as for a static method, the native receives a new local
    // reference to the class object.
    if (!receiver)
        receiver = local_ref(method->owner->mirror);
    // Void, double and float need their own function types, since floating-point results come back
    // in a different register from words; the other types share the Word call and are narrowed by
    // value_of.
    switch (method->result) {
    case 'V':
        call_native<void>(method->native, env, receiver, words);
        break;
    case 'D':
        result.d = call_native<double>(method->native, env, receiver, words);
        break;
    case 'F':
        result.f = call_native<float>(method->native, env, receiver, words);
        break;
    default:
        result = value_of(method->result, call_native<Word>(method->native, env, receiver, words));
        break;
    }
    return result;
}

} // namespace standin
