// Fuzz target for running KSL procedures: the bytes choose a program of the forms procedures
// kept as numbers run in (loops, ifs, occurrences, calls, the operators; values that run into
// fractions, long numbers, empty variables, division by zero), and the program runs three ways:
// kept as numbers where it can, as compiled procedures, and walked by the executor (a never-run
// "atch" in each procedure). Results and messages must agree. Only these forms are made, so a
// program never reaches files, commands or the database.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ksl/ksl_pure.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string> &shown()
{
    static std::vector<std::string> texts;
    return texts;
}

int record(const char *text, int number)
{
    shown().push_back(text ? text : std::to_string(number));
    return 1;
}

class Maker {
public:
    Maker(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    std::string program()
    {
        std::string text = "proc main\nvars a[5] x y z i j\nx = " + number() + "\ny = " + number() + "\n";
        for (int n = 1 + pick(5); n > 0 && at_ < size_; n--)
            text += statement(0);
        text += "return " + expression(2) + "\n@W\n";
        text += "proc f(n, m)\nif n <= 0\n return m\nreturn f(n - 1, m + n) - 1\n@W\n";
        text += "proc g(n)\nvars k t(4)\nt = 0\nk = n\nwhile k > 0\n{\n k = k - 2\n if k == 3\n  next\n"
                " t = t + k * k\n if t > 500\n  break\n}\nreturn t\n@W\n";
        return text;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;

    int pick(int count) { return at_ < size_ ? data_[at_++] % count : 0; }
    std::string number()
    {
        static const char *const numbers[] = {"0", "1", "2", "3", "7", "10", "99", "46341", "99999", "999999"};
        return numbers[pick(10)];
    }

    std::string operand(int depth)
    {
        switch (depth > 0 ? pick(10) : pick(6)) {
        case 0: return number();
        case 1: return "x";
        case 2: return "y";
        case 3: return "z";
        case 4: return "a[" + std::to_string(pick(7)) + "]";
        case 5: return "@length(x)";
        case 6: return "f(" + std::to_string(pick(5)) + ", " + operand(depth - 1) + ")";
        case 7: return "g(" + operand(depth - 1) + ")";
        case 8: return "a[(" + operand(depth - 1) + " - " + operand(depth - 1) + ") / 3]";
        default: return "@length(a[" + std::to_string(pick(7)) + "])";
        }
    }

    std::string expression(int depth)
    {
        if (depth == 0 || pick(3) == 0)
            return operand(2);
        static const char *const ops[] = {" + ", " - ", " * ", " / "};
        return "(" + expression(depth - 1) + ops[pick(4)] + expression(depth - 1) + ")";
    }

    std::string condition()
    {
        static const char *const ops[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
        return expression(1) + ops[pick(6)] + expression(1);
    }

    std::string target()
    {
        static const char *const names[] = {"x", "y", "z"};
        return pick(4) == 0 ? "a[" + std::to_string(pick(6)) + "]" : names[pick(3)];
    }

    std::string statement(int depth)
    {
        std::string pad(static_cast<std::size_t>(depth + 1), ' ');
        std::string loop = depth == 0 ? "i" : "j";
        switch (depth >= 2 ? 0 : pick(5)) {
        case 1: {
            std::string text = pad + "if " + condition() + "\n" + statement(depth + 1);
            if (pick(2))
                text += pad + "else\n" + statement(depth + 1);
            return text;
        }
        case 2:
            return pad + "for " + loop + " = 1 while " + loop + " <= " + std::to_string(pick(7)) + "\n" + pad + "{\n" +
                   statement(depth + 1) + statement(depth + 1) + pad + "}\n";
        case 3:
            return pad + "for " + loop + " = " + std::to_string(3 + pick(7)) + " while " + loop + " >= 1 step -" +
                   std::to_string(1 + pick(3)) + "\n" + pad + "{\n" + pad + " if " + condition() + "\n" + pad +
                   "  next\n" + statement(depth + 1) + pad + "}\n";
        default:
            return pad + target() + " = " + expression(2) + "\n";
        }
    }
};

std::string with_walk(std::string program, const std::string &walk)
{
    for (std::size_t at; (at = program.find("@W")) != std::string::npos;)
        program.replace(at, 2, walk);
    return program;
}

struct Outcome {
    int result = 0;
    std::string messages;
};

// Runs "main" of a public module of that text (written to a file of the working folder).
Outcome run(const std::string &program)
{
    static int serial = 0;
    std::string name = "run" + std::to_string(++serial);
    std::string file = name + ".ksl";
    FILE *out = std::fopen(file.c_str(), "wb");
    require(out != nullptr);
    std::fwrite(program.data(), 1, program.size(), out);
    std::fclose(out);
    shown().clear();
    Outcome outcome;
    require(sm_kslpublic(name.c_str()) == 0);
    outcome.result = sm_kslcall("main");
    sm_kslunload(name.c_str());
    std::remove(file.c_str());
    for (const std::string &text : shown())
        outcome.messages += text + "|";
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static bool ready = [] {
        sm_set_msg_hook(record);
        return true;
    }();
    (void)ready;
    std::string program = Maker(data, size).program();
    ksl_pure_enable(true);
    Outcome kept = run(with_walk(program, "\n\n")); // as many lines as the walked program
    ksl_pure_enable(false);
    Outcome compiled = run(with_walk(program, "\n\n"));
    ksl_pure_enable(true);
    Outcome walked = run(with_walk(program, "if 0\n atch nothing\n"));
    require(kept.result == compiled.result && kept.result == walked.result);
    require(kept.messages == compiled.messages && kept.messages == walked.messages);
    return 0;
}
