// Programs of the forms KSL procedures kept as numbers run in, made from a string of choices
// (the bytes of a fuzz input, or random bytes in a test): counted loops up and down, a while
// loop with next and break, ifs, occurrences with computed subscripts, @length, calls, the four
// operators, with values that also run into what makes such a run fall back to the statements
// (fractions, numbers too long, past fifteen digits, empty variables, occurrences out of range,
// division by zero).
// Every procedure ends with "@W", where a test puts what keeps it out of the compiled forms.
// Only these forms are made, so a program never reaches files, commands or the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ksl_program {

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
        // and products past 2^31 and near the last whole number of fifteen digits, literals past
        // 2^31 and of fifteen and sixteen digits, negative literals
        static const char *const numbers[] = {"0",     "1",      "2",  "3",     "7", "10", "99", "46341", "99999",
                                              "999999", "(46341 * 46341)", "(999999 * 99999999)", "2147483648",
                                              "999999999999999", "1000000000000000", "-1", "-46341"};
        return numbers[pick(17)];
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

// Programs of ordinary text work, made the same way: texts of declared lengths (cut on store),
// decimals, text and number occurrences with computed subscripts (some out of range), joins,
// substrings, comparisons that go by text or by number, cat, formatted math, and calls with
// text arguments and text results; with values that run into errors (a text where a number is
// wanted, a division by zero). Each procedure shows what it holds through "call emit(...)".
// Made for slots, the work is a string procedure that keeps what it would show in a text and
// returns it all, so that it runs on typed slots where it can ("cat" then names its target).
class TextMaker {
public:
    TextMaker(const std::uint8_t *data, std::size_t size, bool for_slots = false)
        : data_(data), size_(size), for_slots_(for_slots)
    {
    }

    std::string program()
    {
        std::string text = for_slots_ ? "proc main\nvars r\nr = work()\ncall emit(r)\nreturn @length(r)\n@W\n"
                                        "string proc work\nvars s t(6) u(12) w(8)[4] d n i j o\n"
                                      : "proc main\nvars s t(6) u(12) w(8)[4] d n i j\n";
        // (a decimal literal keeps a statement from the compiled forms: made for slots, a quotient)
        text += "s = " + literal() + "\nt = " + literal() + "\nu = " + literal() + (for_slots_ ? "\nd = 5 / 2" : "\nd = 2.5") +
                "\nn = " + literal() + "\n";
        for (int k = 1 + pick(6); k > 0 && at_ < size_; k--)
            text += statement(0);
        std::string all = "s ## \"|\" ## t ## \"|\" ## u ## \"|\" ## w[1] ## \"|\" ## w[2] ## \"|\" ## w[3] ## \"|\" ## "
                          "w[4] ## \"|\" ## d ## \"|\" ## n";
        if (for_slots_)
            text += "return " + all + " ## \"|\" ## o\n@W\n";
        else
            text += "call emit(" + all + ")\nreturn @length(s) + @length(u) * 10\n@W\n";
        text += "string proc lab(a, b, c)\nreturn a ## \" \" ## b ## \"/\" ## c\n@W\n";
        text += "string proc lower(x, y)\nvars r(5)\nif x < y\n r = x ## y\nelse\n r = y\nreturn r\n@W\n";
        text += "proc twice(x)\nvars v\nv = x * 2\nreturn v\n@W\n";
        return text;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    bool for_slots_ = false;
    std::size_t at_ = 0;

    int pick(int count) { return at_ < size_ ? data_[at_++] % count : 0; }

    std::string literal()
    {
        static const char *const texts[] = {"\"ab\"", "\"7\"", "\"007\"", "\" 3\"", "\"1.5\"", "\"-2\"", "\"\"",
                                            "\"abcdefghij\"", "\"x y\"", "3", "2.75", "0.1", "12345678",
                                            "-4", "4294967296"};
        int at = pick(15);
        if (for_slots_ && at == 10)
            return "(11 / 4)";
        if (for_slots_ && at == 11)
            return "(1 / 10)";
        return texts[at];
    }

    std::string occurrence()
    {
        switch (pick(4)) {
        case 0: return "w[i]";
        case 1: return "w[" + std::to_string(pick(6)) + "]";
        default: return "w[" + std::to_string(1 + pick(4)) + "]";
        }
    }

    std::string operand(int depth)
    {
        switch (depth > 0 ? pick(14) : pick(9)) {
        case 0:
        case 1: return literal();
        case 2: return "s";
        case 3: return "t";
        case 4: return "u";
        case 5: return occurrence();
        case 6: return "d";
        case 7: return "n";
        case 8: return "@length(" + std::string(pick(2) ? "s" : "u") + ")";
        case 9: return "s(" + std::to_string(1 + pick(3)) + (pick(2) ? ", " + std::to_string(pick(4)) : "") + ")";
        case 10: return "lab(" + operand(depth - 1) + ", " + operand(depth - 1) + ", " + operand(depth - 1) + ")";
        case 11: return "lower(" + operand(depth - 1) + ", " + operand(depth - 1) + ")";
        case 12: return "twice(" + operand(depth - 1) + ")";
        default: return "u(" + std::to_string(1 + pick(2)) + ", 3)";
        }
    }

    std::string expression(int depth)
    {
        if (depth == 0 || pick(3) == 0)
            return operand(1);
        static const char *const ops[] = {" ## ", " ## ", " + ", " - ", " * ", " / "};
        return "(" + expression(depth - 1) + ops[pick(6)] + expression(depth - 1) + ")";
    }

    std::string condition()
    {
        static const char *const ops[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
        return operand(1) + ops[pick(6)] + operand(1);
    }

    std::string target()
    {
        static const char *const names[] = {"s", "t", "u", "d", "n"};
        return pick(4) == 0 ? occurrence() : names[pick(5)];
    }

    std::string statement(int depth)
    {
        std::string pad(static_cast<std::size_t>(depth + 1), ' ');
        std::string loop = depth == 0 ? "i" : "j";
        switch (depth >= 2 ? pick(2) * 5 : pick(7)) {
        case 1: {
            std::string text = pad + "if " + condition() + "\n" + statement(depth + 1);
            if (pick(2))
                text += pad + "else\n" + statement(depth + 1);
            return text;
        }
        case 2:
            return pad + "for " + loop + " = 1 while " + loop + " <= " + std::to_string(1 + pick(4)) + "\n" + pad +
                   "{\n" + statement(depth + 1) + statement(depth + 1) + pad + "}\n";
        case 3: {
            static const char *const names[] = {"s", "t", "u", "d", "n"};
            std::string into = for_slots_ ? names[pick(5)] : target();
            return pad + "cat " + into + " " + (pick(2) ? "s" : "\"q\"") + " " + (pick(2) ? "n" : "t") + "\n";
        }
        case 4: return pad + "math %." + std::to_string(pick(3)) + " " + target() + " = " + expression(1) + "\n";
        case 5:
            if (for_slots_)
                return pad + "o = o ## \"|\" ## (" + expression(1) + ")\n";
            return pad + "call emit(" + expression(1) + ")\n";
        default: return pad + target() + " = " + expression(2) + "\n";
        }
    }
};

// The program with its "@W" marks replaced by walk.
inline std::string with_walk(std::string program, const std::string &walk)
{
    for (std::size_t at; (at = program.find("@W")) != std::string::npos;)
        program.replace(at, 2, walk);
    return program;
}

} // namespace ksl_program
