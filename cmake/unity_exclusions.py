#!/usr/bin/env python3
"""Lists the sources of one library that must compile on their own rather than in a unity batch.

Usage: unity_exclusions.py <batch size> <source>...

Prints "<batch number> <source>" a line for the sources merged; the rest compile on their own. A source is kept out of the batches when
  * it carries the marker comment "// build: own translation unit",
  * it switches on instruction sets or optimisation for the rest of the file (#pragma GCC
    target / optimize / push_options),
  * it has a using-directive at namespace scope (it would reach into the files merged after it),
  * or a file-local name of it (anonymous namespace, static, const or constexpr variable, a type,
    an alias, a macro left defined) is also defined in another source of the library or declared
    in one of the headers: merged, the two would clash, or worse, overload silently.
For each clash the file with the most clashes goes out first, so most files stay merged.
The parse is deliberately rough: a name it mistakes for a clash only costs one batch member.
"""
import re
import sys

MARKER = "// build: own translation unit"
KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "noexcept",
    "operator", "const", "constexpr", "static", "inline", "void", "int", "float", "double",
    "char", "bool", "auto", "unsigned", "signed", "long", "short", "struct", "class", "enum",
    "union", "template", "typename", "namespace", "using", "typedef", "extern", "volatile",
    "thread_local", "static_assert", "std", "size_t", "uint8_t", "uint16_t", "uint32_t",
    "uint64_t", "int8_t", "int16_t", "int32_t", "int64_t", "main", "alignas", "consteval",
    "constinit", "explicit", "friend", "virtual", "override", "final", "default", "delete",
    "requires", "concept", "mutable", "register", "true", "false", "nullptr", "this",
}
IDENT = re.compile(r"[A-Za-z_]\w*")
LOCAL_PRAGMA = re.compile(r"^\s*#\s*pragma\s+GCC\s+(target|optimize|push_options)", re.M)


def strip(text):
    """Removes comments and the contents of string and character literals."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            if c == "'" and re.search(r"(?<![\w.])\d[\w.]*$", text[max(0, i - 40):i]):
                out.append(c)  # digit separator, as in 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_templates(head):
    """Drops a leading template<...> and the contents of any other <...> lists."""
    head = head.strip()
    while head.startswith("template"):
        depth, k = 0, head.find("<")
        if k < 0:
            break
        for j in range(k, len(head)):
            if head[j] == "<":
                depth += 1
            elif head[j] == ">":
                depth -= 1
                if depth == 0:
                    head = head[j + 1:].strip()
                    break
        else:
            break
    return head


def declared_name(head):
    """The name a namespace-scope declaration introduces, its kind, and whether it is file-local."""
    head = strip_templates(" ".join(head.split()))
    if not head or head.startswith(("namespace", "static_assert", "extern \"\"", "friend")):
        return None
    m = re.match(r"(?:typedef\s.*?\b)?(struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[.*?\]\]\s*)?(\w+)(?!\s*::)\s*(?::[^;]*)?$", head)
    if m:
        return m.group(2), "type"
    m = re.match(r"using\s+(\w+)\s*=", head)
    if m:
        return m.group(1), "type"
    m = re.match(r"typedef\s.*?(\w+)\s*$", head)
    if m:
        return m.group(1), "type"
    m = re.match(r"using\s+(?:typename\s+)?[\w:]*::(\w+)$", head)
    if m:
        return m.group(1), "type"  # a using-declaration brings the name in for what follows
    if head.startswith("using"):
        return None
    cut = len(head)
    for d in "(={[;":
        k = head.find(d)
        if 0 <= k < cut:
            cut = k
    before = head[:cut].rstrip()
    if "operator" in before:
        return None
    names = list(IDENT.finditer(before))
    if not names:
        return None
    last = names[-1]
    if before[:last.start()].rstrip().endswith("::") or last.group() in KEYWORDS:
        return None
    words = set(IDENT.findall(before))
    is_function = cut < len(head) and head[cut] == "(" and not re.search(r"=\s*$", before)
    if is_function:
        local = "static" in words
    else:
        local = "static" in words or (("const" in words or "constexpr" in words)
                                      and "extern" not in words and "inline" not in words)
    return last.group(), ("local" if local else "global") + ("-function" if is_function else "")


FORWARD_DECLARATION = re.compile(r"(?:struct|class|union)\s+(?:\[\[.*?\]\]\s*)?\w+|enum\s+(?:class|struct)\s+\w+\s*:[^{]*")


def more_declarators(head):
    """The names after the first in "const int a = 1, b = 2"."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(head):
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(head[start:i])
            start = i + 1
    parts.append(head[start:])
    found = []
    for part in parts[1:]:
        m = re.match(r"\s*[*&\s]*(\w+)", part)
        if m:
            found.append(m.group(1))
    return found


def scan(text, forward_declarations=True):
    """Names declared at namespace scope ({name: is_local}), the functions among them, the
    namespace-scope using-directives, every identifier written outside bodies and the names of
    the namespaces opened.
    Without forward_declarations, "struct x;" and opaque enums are not counted: headers repeat
    them freely and they refer to the one definition."""
    code = strip(text)
    code = re.sub(r"^\s*#.*(?:\\\n.*)*", " ", code, flags=re.M)  # preprocessor lines
    names = {}
    functions = set()
    directives = []
    stack = []          # one entry per open brace: 'ns', 'anon' or 'other'
    statement = []
    depth_other = 0
    outside = set()     # every identifier written outside function and class bodies
    spaces = set()      # names of the namespaces opened
    enum_body = None    # collects an unscoped enum's body to record its enumerators

    def record(head, in_anon):
        got = declared_name(head)
        if not got:
            return
        name, kind = got
        if kind.endswith("-function"):
            functions.add(name)
        found = [name]
        if kind in ("local", "global"):
            found += more_declarators(head)
        for n in found:
            names[n] = names.get(n, False) or kind.startswith(("local", "type")) or in_anon

    for tok in re.finditer(r"[{};]|[^{};]+", code):
        t = tok.group()
        if depth_other:
            if enum_body is not None:
                enum_body.append(t)
            if t == "{":
                depth_other += 1
            elif t == "}":
                depth_other -= 1
                if depth_other == 0:
                    if enum_body is not None:
                        for item in "".join(enum_body[:-1]).split(","):
                            m = IDENT.match(item.strip())
                            if m:
                                names[m.group()] = True
                        enum_body = None
                    statement = []
            continue
        in_anon = "anon" in stack
        outside.update(IDENT.findall(t))
        if t == "{":
            head = " ".join("".join(statement).split())
            if re.fullmatch(r"(inline\s+)?namespace(\s+[\w:]+)?(\s+\[\[.*\]\])?", head):
                stack.append("ns" if re.search(r"namespace\s+\w", head) else "anon")
                # A namespace's name clashes with a function or variable of the same name.
                outside.update(IDENT.findall(head.split("namespace", 1)[1].split("[[")[0]))
                spaces.update(IDENT.findall(head.split("namespace", 1)[1].split("[[")[0]))
            elif re.fullmatch(r'extern\s*""', head):
                stack.append("ns")
            else:
                record(head, in_anon)
                if re.match(r"(typedef\s+)?enum\s*(\w+\s*)?(:[^{]*)?$", strip_templates(head)):
                    enum_body = []
                depth_other = 1
            statement = []
        elif t == "}":
            if stack:
                stack.pop()
            statement = []
        elif t == ";":
            head = "".join(statement).strip()
            if re.match(r"using\s+namespace\b", head):
                if not re.match(r"using\s+namespace\s+std(::\w+)*\s*$", head):
                    directives.append(" ".join(head.split()) + "@" + ".".join(stack))
            elif forward_declarations or not FORWARD_DECLARATION.fullmatch(strip_templates(" ".join(head.split()))):
                record(head, in_anon)
            statement = []
        else:
            statement.append(t)
    return names, functions, directives, outside, spaces


def configures_a_header(text):
    """A macro defined before an include (other than an X-macro table) may change that header."""
    seen_define = False
    for line in text.splitlines():
        if re.match(r"\s*#\s*define\s", line):
            seen_define = True
        elif seen_define and re.match(r"\s*#\s*include\s", line) and not re.search(r"\.def[\">]", line):
            return True
    return False


def macros_left_defined(text):
    defined = re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M)
    undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
    return [m for m in defined if m not in undefined]


USING_DECLARATION = re.compile(r"^using\s+(?!namespace\b)((?:typename\s+)?[\w:]*::(\w+))\s*;", re.M)
MEMBER_ACCESS = re.compile(r"(?:\.|->)\s*$")
CALLED = re.compile(r"\s*(?:[(<{]|::)")


def callable_names(code):
    """Identifiers a source calls, constructs, instantiates or qualifies with, leaving out members reached
    through "." or "->" (their lookup starts in the class, so x.empty() cannot be captured by
    another file's empty(Rect))."""
    return {m.group() for m in IDENT.finditer(code)
            if CALLED.match(code, m.end())
            and not MEMBER_ACCESS.search(code, max(0, m.start() - 8), m.start())}


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


class Headers:
    """The project headers a source reaches, and the namespace-scope names they declare."""

    def __init__(self, root):
        import glob
        import os
        self.os = os
        self.roots = sorted(glob.glob(os.path.join(root, "src", "*", "include"))) + [os.path.join(root, "src")]
        self.closures = {}
        self.declared = {}
        self.spaces = {}

    def resolve(self, name, here):
        for base in [here] + self.roots:
            path = self.os.path.normpath(self.os.path.join(base, name))
            if self.os.path.isfile(path):
                return path
        return None

    def closure(self, path):
        if path in self.closures:
            return self.closures[path]
        self.closures[path] = set()
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            return set()
        found = set()
        for name in INCLUDE.findall(text):
            if name.endswith(".def"):
                continue
            target = self.resolve(name, self.os.path.dirname(path))
            if target and target not in found:
                found.add(target)
                found |= self.closure(target)
        self.closures[path] = found
        return found

    def names(self, header):
        """Non-function names a header declares at namespace scope."""
        if header not in self.declared:
            text = open(header, encoding="utf-8", errors="replace").read()
            names, functions, _, _, spaces = scan(text, forward_declarations=False)
            self.spaces[header] = spaces
            self.declared[header] = set(names) - functions
        return self.declared[header]


def main(argv):
    import os
    batch_size = int(argv[0])
    sources = argv[1:]
    headers = Headers(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    alone = {}
    info = {}
    for src in sources:
        text = open(src, encoding="utf-8", errors="replace").read()
        if MARKER in text:
            alone[src] = "marked"
            continue
        if LOCAL_PRAGMA.search(text):
            alone[src] = "switches code generation for the rest of the file"
            continue
        if configures_a_header(text):
            alone[src] = "defines a macro before including a header"
            continue
        names, _, directives, outside, _ = scan(text)
        local = {n for n, is_local in names.items() if is_local}
        macros = set(macros_left_defined(text))
        reached = headers.closure(os.path.abspath(src))
        code = strip(text)
        # A name another file declares file-locally can only change what this file means where
        # this file's own lookup reaches namespace scope: a name it or its headers declare there,
        # or a call (which may also pick up an overload). Other uses are locals, parameters or
        # members, which hide a namespace-scope name. Every name written outside function and
        # class bodies counts, so a declaration the rough parse misreads is still seen.
        uses = set(names) | outside | callable_names(code)
        for h in reached:
            uses |= headers.names(h) | headers.spaces[h]
        tokens = set(IDENT.findall(code)) | uses
        shared = {m.group(2): m.group(1) for m in USING_DECLARATION.finditer(code)}
        info[src] = (local, macros, uses, tokens, tuple(sorted(set(directives))), reached, shared)
    # Two headers declaring the same name are only known to live together if some source reaches
    # both; a file reaching one may not be merged with a file reaching the other.
    declaring = {}
    for h in list(headers.declared):
        for n in headers.declared[h]:
            declaring.setdefault(n, set()).add(h)
    rival = {}
    for n, hs in declaring.items():
        if len(hs) > 1:
            for a in hs:
                for b in hs:
                    if a != b:
                        rival.setdefault(a, set()).add(b)
    together = set()
    for src, (_, _, _, _, _, reached, _) in info.items():
        for h in reached & set(rival):
            together.update((h, o) for o in rival[h] & reached)

    def headers_clash(a, b):
        ra, rb = info[a][5], info[b][5]
        for h in ra - rb:
            for o in rival.get(h, ()):
                if o in rb and o not in ra and (h, o) not in together:
                    return True
        return False
    # Greedy packing: a file joins the first batch of its kind with room in which no member uses
    # one of its file-local names and it uses none of theirs.
    batches = []   # [key, [members]]
    def clash(a, b):
        local_a, macros_a, uses_a, tokens_a = info[a][:4]
        local_b, macros_b, uses_b, tokens_b = info[b][:4]
        shared_a, shared_b = info[a][6], info[b][6]
        # The same using-declaration in both files names the same thing.
        same = {n for n in shared_a if shared_b.get(n) == shared_a[n]}
        return bool((local_a & uses_b) - same or (local_b & uses_a) - same
                    or macros_a & tokens_b or macros_b & tokens_a)

    # The most constrained files are placed first, so they do not end up alone for want of a
    # batch that would have taken them.
    degree = {a: sum(1 for b in info if b != a and (clash(a, b) or headers_clash(a, b))) for a in info}
    for src in sorted(info, key=lambda a: -degree[a]):
        key = info[src][4]
        for batch in batches:
            if batch[0] != key or len(batch[1]) >= batch_size:
                continue
            if all(not clash(src, m) and not headers_clash(src, m) for m in batch[1]):
                batch[1].append(src)
                break
        else:
            batches.append([key, [src]])
    for n, (key, members) in enumerate(batches):
        if len(members) == 1:
            alone[members[0]] = "no batch it fits"
            continue
        for m in members:
            print("%d %s" % (n, m))
    for src in sources:
        if src in alone:
            print("%s: %s" % (src, alone[src]), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
