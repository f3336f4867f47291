#!/usr/bin/env python3
"""Makes the natives of com.vantorell.jni.CFunctions from their one list
(bridge/java/cfunctions.txt, "name JNI-signature row" a line): the C wrappers with their
registration rows, and the Java class that declares them, so that no signature is written twice.

    make-cfunctions.py LIST OUTPUT_CPP OUTPUT_JAVA

Every wrapper converts its String arguments first (a null String stays a null pointer), then
holds the runtime lock and the application peer's monitor while it calls the runtime function
of its own name and converts a text result, and releases the converted arguments last.
"""
import re
import sys
from pathlib import Path

ROWS = (7, 8, 9, 10)
C_TYPES = {"I": "jint", "D": "jdouble", "Ljava/lang/String;": "jstring", "V": "void"}
JAVA_TYPES = {"I": "int", "D": "double", "Ljava/lang/String;": "String", "V": "void"}
TYPE = re.compile(r"I|D|Ljava/lang/String;|V")


def parse_signature(signature, where):
    match = re.fullmatch(r"\(([^)]*)\)(.+)", signature)
    if not match:
        sys.exit(f"{where}: bad signature {signature}")
    arguments = TYPE.findall(match.group(1))
    if "".join(arguments) != match.group(1) or "V" in arguments:
        sys.exit(f"{where}: bad arguments in {signature}")
    result = match.group(2)
    if result not in C_TYPES:
        sys.exit(f"{where}: bad result in {signature}")
    return arguments, result


def read_list(path):
    natives, names = [], set()
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        where = f"{path}:{number}"
        fields = line.split()
        if len(fields) != 3 or not re.fullmatch(r"sm_\w+", fields[0]) or not fields[2].isdigit():
            sys.exit(f"{where}: \"name signature row\" expected")
        name, signature, row = fields[0], fields[1], int(fields[2])
        if row not in ROWS:
            sys.exit(f"{where}: row {row} is not one of {ROWS}")
        if name in names:
            sys.exit(f"{where}: {name} twice")
        names.add(name)
        arguments, result = parse_signature(signature, where)
        natives.append((name, signature, row, arguments, result))
    return natives


def wrapper(name, arguments, result):
    params = ["JNIEnv *env", "jclass"] + [f"{C_TYPES[a]} a{i}" for i, a in enumerate(arguments)]
    lines = [f"{C_TYPES[result]} JNICALL n_{name}({', '.join(params)})", "{",
             "    CFunctionTexts texts(env);"]
    call_args = []
    for i, a in enumerate(arguments):
        if a == "Ljava/lang/String;":
            lines.append(f"    char *t{i} = texts.text(a{i});")
            call_args.append(f"t{i}")
        else:
            call_args.append(f"a{i}")
    lines.append("    CFunctionLock lock(env);")
    call = f"{name}({', '.join(call_args)})"
    if result == "V":
        lines.append(f"    static_cast<void>({call});")
    elif result == "Ljava/lang/String;":
        lines.append(f"    return lock.string({call});")
    else:
        lines.append(f"    return {call};")
    lines.append("}")
    return "\n".join(lines)


def write_cpp(natives, path):
    out = [
        "// Made by scripts/make-cfunctions.py from bridge/java/cfunctions.txt; change the list, not this.",
        '#include "bridge/java/cfunctions_call.h"',
        "",
        "namespace {",
        "",
    ]
    for name, _, _, arguments, result in natives:
        out.append(wrapper(name, arguments, result))
        out.append("")
    out.append("template <class F> void *fn(F function) { return reinterpret_cast<void *>(function); }")
    out.append("")
    for row in ROWS:
        out.append(f"const JNINativeMethod kRow{row}[] = {{")
        for name, signature, r, _, _ in natives:
            if r == row:
                out.append(f'    {{const_cast<char *>("{name}"), const_cast<char *>("{signature}"), fn(n_{name})}},')
        out.append("};")
    out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("const JavaNativeRow *java_cfunction_rows(int *count)")
    out.append("{")
    out.append("    static const JavaNativeRow rows[] = {")
    for i, row in enumerate(ROWS):
        cls = '"com.vantorell.jni.CFunctions"' if i == 0 else "nullptr"
        out.append(f"        {{{cls}, kRow{row}, static_cast<int>(std::size(kRow{row}))}},")
    out.append("    };")
    out.append("    if (count)")
    out.append("        *count = static_cast<int>(std::size(rows));")
    out.append("    return rows;")
    out.append("}")
    write_if_changed(path, "\n".join(out) + "\n")


def write_java(natives, path):
    out = [
        "// Made by scripts/make-cfunctions.py from bridge/java/cfunctions.txt; change the list, not this.",
        "package com.vantorell.jni;",
        "",
        "/** The runtime's exported functions, each called by its own name with the same arguments. */",
        "public final class CFunctions {",
        "    private CFunctions() {",
        "    }",
        "",
    ]
    for name, _, _, arguments, result in natives:
        params = ", ".join(f"{JAVA_TYPES[a]} a{i}" for i, a in enumerate(arguments))
        out.append(f"    public static native {JAVA_TYPES[result]} {name}({params});")
    out.append("}")
    write_if_changed(path, "\n".join(out) + "\n")


def write_if_changed(path, text):
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)
    else:
        path.touch()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    natives = read_list(sys.argv[1])
    write_cpp(natives, sys.argv[2])
    write_java(natives, sys.argv[3])


if __name__ == "__main__":
    main()
