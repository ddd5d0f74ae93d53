#!/usr/bin/env python3
"""Counts that say how the code is held together, for anyone to rerun.

  structure_counts.py owners [--check] [--allow FILE] [ROOT]
                                                public record fields written from more than one room
  structure_counts.py terminal-refs [ROOT]      header declarations taking a whole non-const Terminal&
  structure_counts.py longest [N] [ROOT]        the N longest functions (universal-ctags)

ROOT is the folder holding src/ (default: this script's checkout).

How `owners` counts: the records are the structs and classes of src/model/
and base/terminal_types.h; only their public data members count (a private
field already has its writers fixed by its type). A write is an assignment
(=, +=, ...), ++/--, or a call of a mutating method (Set, Clear, store, ...;
not the far ends of a hand-over: PendingText::Take, Doorbell::Ring)
on a member reached through a chain such as `t.link.CommState`,
`Term().screen.CurCol`, or `link.CommBaud` with `LinkState& link` in the same
file; a record's own methods are its writers by type and are not counted. A chain is
typed by the Terminal member names (link, screen, ...), by the record
parameters and references the file declares, and then by the records'
own field types. A room is what the layer rule calls one: the top folder
under src/, or session/ROOM. With --check the exit status is 1 when any
field has writers in more than one room, but for the RECORD.FIELD lines of
the --allow file (the ones not yet given writer functions).
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOMS_WITH_SUBFOLDERS = ("session", "app")
ASSIGN = r"(?:[-+*/%|&^]|<<|>>)?=(?!=)"
MUTATORS = {
    "Set", "Clear", "clear", "Put", "PutBytes", "Push", "Pop", "Drop",
    "Commit", "assign", "append", "push_back", "emplace", "emplace_back",
    "insert", "erase", "resize", "reset", "swap", "store", "exchange",
    "fetch_add", "fetch_sub", "compare_exchange_strong", "compare_exchange_weak",
    "Restart", "Opened", "Closed",
}
IDENT = r"[A-Za-z_]\w*"
# One link of a member chain: a name, a call without arguments, or an index.
CHAIN = rf"(?:{IDENT}(?:\(\))?(?:\[[^\]]*\])*)(?:\s*(?:\.|->)\s*{IDENT}(?:\(\))?(?:\[[^\]]*\])*)*"


def room_of(rel):
    parts = rel.split("/")
    if parts[0] in ROOMS_WITH_SUBFOLDERS and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def sources(root):
    out = []
    for d, _, files in os.walk(os.path.join(root, "src")):
        for f in sorted(files):
            if f.endswith((".h", ".cpp")):
                path = os.path.join(d, f)
                out.append((os.path.relpath(path, os.path.join(root, "src")), path))
    return sorted(out)


def record_bodies(text):
    """(name, kind, body) for each top-level-looking struct/class definition."""
    for m in re.finditer(rf"\b(struct|class)\s+({IDENT})(?:\s+final)?\s*(?::[^{{;]*)?\{{", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        yield m.group(2), m.group(1), text[m.end():i - 1]


def public_fields(kind, body):
    """Public data members of one record body, with their declared types."""
    fields = {}
    public = kind == "struct"
    depth = 0
    line = ""
    init = False  # inside a member's brace initializer, which stays in its statement
    for ch in body:
        if ch == "{":
            if depth == 0 and "(" not in line and re.search(r"[\w>\]]\s*$", line) and \
                    not re.search(r"\b(struct|class|union|enum)\b", line):
                init = True
            depth += 1
            if init:
                line += ch
            continue
        if ch == "}":
            depth -= 1
            if init:
                line += ch
                init = depth > 0
            elif depth == 0:
                line = ""
            continue
        if depth and not init:
            continue
        if depth:
            line += ch
            continue
        line += ch
        if ch == ";" or line.rstrip().endswith(":") and re.search(r"\b(public|private|protected)\s*:$", line.strip()):
            stmt = " ".join(line.split())
            line = ""
            access = re.match(r"(public|private|protected)\s*:", stmt)
            if access:
                public = access.group(1) == "public"
                stmt = stmt[access.end():].strip()
                if not stmt:
                    continue
            if not public or "(" in stmt.split("=")[0] and "{" not in stmt.split("=")[0]:
                continue
            if re.match(r"(using|typedef|friend|enum|static|template|return)\b", stmt):
                continue
            decl = re.split(r"\s*(?:=|\{)", stmt.rstrip(";"), maxsplit=1)[0]
            decl = re.sub(r"\[[^\]]*\]", "", decl)
            m = re.match(rf"(?:mutable\s+)?(.*?)\s*\b({IDENT}(?:\s*,\s*{IDENT})*)$", decl)
            if not m or not m.group(1):
                continue
            ftype = re.sub(r"[\s&*]|const|std::atomic<|>$", "", m.group(1))
            ftype = ftype.split("::")[-1].split("<")[0]
            for name in re.split(r"\s*,\s*", m.group(2)):
                fields[name] = ftype
        elif ch == "\n" and not line.strip():
            line = ""
    return fields


def load_records(root):
    records, owner_file = {}, {}
    paths = [p for rel, p in sources(root) if rel.startswith("model/") and rel.endswith(".h")]
    paths.append(os.path.join(root, "src", "base", "terminal_types.h"))
    for path in paths:
        if not os.path.exists(path):
            continue
        text = strip_comments(open(path, encoding="utf-8").read())
        for name, kind, body in record_bodies(text):
            if name == "Terminal":
                continue
            records[name] = public_fields(kind, body)
            owner_file[name] = os.path.relpath(path, os.path.join(root, "src"))
    members = {}
    term = os.path.join(root, "src", "model", "terminal.h")
    if os.path.exists(term):
        text = strip_comments(open(term, encoding="utf-8").read())
        for name, kind, body in record_bodies(text):
            if name == "Terminal":
                members = {n: t for n, t in public_fields("struct", body).items() if t in records}
    return records, owner_file, members


def split_chain(chain):
    return [re.sub(r"\(\)|\[[^\]]*\]", "", p) for p in re.split(r"\s*(?:\.|->)\s*", chain)]


def chain_type(links, aliases, records, members):
    """The record type the last link of a chain names, or None."""
    typ = None
    for link in links:
        if typ is not None and link in records.get(typ, {}) and records[typ][link] in records:
            typ = records[typ][link]
        elif link in aliases:
            typ = aliases[link]
        elif link in members:
            typ = members[link]
        else:
            typ = None
    return typ


def method_bodies(body):
    """The brace-enclosed blocks at the top of a record body (its inline methods)."""
    depth, start = 0, 0
    for i, ch in enumerate(body):
        if ch == "{":
            if depth == 0:
                start = i
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0 and re.search(r"\)\s*(?:const\s*)?(?:noexcept\s*)?$", body[:start]):
                yield body[start:i]


def writes_in(rel, text, records, members, owner_file):
    """(record, field) pairs this file writes."""
    aliases = {}
    for m in re.finditer(rf"\b({IDENT})\s*[&*]\s*(?:const\s+)?({IDENT})\b", text):
        if m.group(1) in records:
            aliases[m.group(2)] = m.group(1)
    for m in re.finditer(rf"\bauto\s*[&*]\s*({IDENT})\s*=\s*&?\s*({CHAIN})\s*;", text):
        typ = chain_type(split_chain(m.group(2)), aliases, records, members)
        if typ:
            aliases[m.group(1)] = typ
    found = set()
    patterns = [
        rf"({CHAIN})\s*(?:\.|->)\s*({IDENT})(?:\[[^\]]*\])*\s*(?:{ASSIGN}|\+\+|--)",
        rf"(?:\+\+|--)\s*({CHAIN})\s*(?:\.|->)\s*({IDENT})\b",
        rf"({CHAIN})\s*(?:\.|->)\s*({IDENT})\s*(?:\.|->)\s*(?:{'|'.join(sorted(MUTATORS))})\s*\(",
    ]
    for pat in patterns:
        for m in re.finditer(pat, text):
            typ = chain_type(split_chain(m.group(1)), aliases, records, members)
            if typ and m.group(2) in records[typ]:
                found.add((typ, m.group(2)))
    return found


def owners(root, check, allowed):
    records, owner_file, members = load_records(root)
    rooms = defaultdict(set)
    for rel, path in sources(root):
        text = strip_comments(open(path, encoding="utf-8").read())
        for rec, field in writes_in(rel, text, records, members, owner_file):
            rooms[(rec, field)].add(room_of(rel))
    many = sorted((k, v) for k, v in rooms.items() if len(v) > 1)
    for (rec, field), where in many:
        print(f"{rec}.{field} written from {', '.join(sorted(where))}")
    print(f"{len(many)} fields written from more than one room "
          f"({len(rooms)} public fields written, {sum(len(f) for f in records.values())} public fields)")
    new = [f"{rec}.{field}" for (rec, field), _ in many if f"{rec}.{field}" not in allowed]
    if check and new:
        print("written from a second room: " + ", ".join(new))
    return 1 if check and new else 0


def terminal_refs(root):
    decls = []
    for rel, path in sources(root):
        if not rel.endswith(".h"):
            continue
        text = strip_comments(open(path, encoding="utf-8").read())
        for m in re.finditer(r"[(,]\s*(?<!const )Terminal\s*&", text):
            before = text[max(0, m.start() - 7):m.end()]
            if "const" in before.split("(")[-1].split(",")[-1]:
                continue
            decls.append(f"{rel}:{text.count(chr(10), 0, m.start()) + 1}")
    for d in decls:
        print(d)
    print(f"{len(decls)} header declarations take a whole non-const Terminal&")
    return 0


def longest(root, n):
    cmd = ["ctags", "-R", "--languages=C++", "--c++-kinds=f", "--fields=+ne", "-o", "-", "src"]
    out = subprocess.run(cmd, cwd=root, capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        parts = line.split("\t")
        fields = dict(p.split(":", 1) for p in parts[3:] if ":" in p)
        if "line" not in fields or "end" not in fields:
            continue
        scope = fields.get("class", fields.get("namespace", ""))
        scope = "::".join(s for s in scope.split("::") if s and s != "vex" and not s.startswith("__anon"))
        name = parts[0] if not scope else f"{scope}::{parts[0]}"
        if parts[0].startswith("__anon"):
            continue  # a lambda counts inside its function
        rows.append((int(fields["end"]) - int(fields["line"]) + 1, name, f"{parts[1]}:{fields['line']}"))
    rows.sort(key=lambda r: (-r[0], r[2]))
    for length, name, where in rows[:n]:
        print(f"{length:4d}  {name}  {where}")
    over = sum(1 for r in rows if r[0] > 60)
    print(f"{over} functions over 60 lines")
    return 0


def main(argv):
    args = argv[1:]
    if not args:
        print(__doc__)
        return 2
    cmd, rest = args[0], args[1:]
    check = "--check" in rest
    rest = [a for a in rest if a != "--check"]
    allowed = set()
    if "--allow" in rest:
        at = rest.index("--allow")
        with open(rest[at + 1], encoding="utf-8") as f:
            allowed = {ln.split("#")[0].strip() for ln in f} - {""}
        del rest[at:at + 2]
    count = 10
    if cmd == "longest" and rest and rest[0].isdigit():
        count = int(rest.pop(0))
    root = rest[0] if rest else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if cmd == "owners":
        return owners(root, check, allowed)
    if cmd == "terminal-refs":
        return terminal_refs(root)
    if cmd == "longest":
        return longest(root, count)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
