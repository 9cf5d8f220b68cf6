#!/usr/bin/env python3
"""Checks that the engine's folders depend on each other only downward and without a circle.

A file depends on the headers it includes and, given the built libraries, a source file on the
source files that define the symbols its object uses: a header whose declarations are defined in
two source files that use each other closes a circle the includes alone do not show.

Usage: include_graph.py ENGINE_DIR --layer FOLDER=LOWER,... [--library FOLDER=ARCHIVE]...
                        [--known-circle NAME]
Each --layer names the folders a folder may use directly or through those below it, as the
engine's libraries link them. Exits 1 on an upward dependency, a folder no layer names, or a
circle; a circle that uses of the symbol NAME alone close is reported without failing.
"""

import argparse
import collections
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
STRONG = set("TDBRGSC")
WEAK = set("WVu")


def folder_of(path):
    return path.split("/", 1)[0]


def read_includes(engine):
    """Returns {file: [included engine file]} with paths relative to ENGINE_DIR."""
    includes = {}
    for top, _, names in os.walk(engine):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(top, name)
            relative = os.path.relpath(path, engine)
            with open(path, encoding="utf-8") as source:
                text = source.read()
            found = []
            for included in INCLUDE.findall(text):
                for base in (top, engine):
                    candidate = os.path.normpath(os.path.join(base, included))
                    if os.path.isfile(candidate):
                        target = os.path.relpath(candidate, engine)
                        if not target.startswith(".."):
                            found.append(target)
                        break
            includes[relative] = found
    return includes


def demangle(symbols):
    if not symbols:
        return {}
    result = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True,
                            check=True)
    return dict(zip(symbols, result.stdout.splitlines()))


def plain_name(demangled):
    """The identifier a header would declare: the last component of the name, without its
    parameters and template arguments."""
    for prefix in ("vtable for ", "typeinfo for ", "typeinfo name for "):
        if demangled.startswith(prefix):
            demangled = demangled[len(prefix):]
    name, depth = "", 0
    for c in demangled.split("(", 1)[0]:
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0:
            name += c
    return name.split("::")[-1].strip()


def read_links(libraries, engine, files):
    """Returns [(user, definer, mangled symbol)] between the source files of the archives."""
    by_folder_and_name = {}
    for path in files:
        if path.endswith(".cpp"):
            by_folder_and_name[(folder_of(path), os.path.basename(path))] = path
    defined, weak, used = collections.defaultdict(set), collections.defaultdict(set), []
    for folder, archive in libraries:
        listing = subprocess.run(["nm", "-P", "-A", archive], capture_output=True, text=True,
                                 check=True).stdout
        for line in listing.splitlines():
            head, _, rest = line.partition(": ")
            member = head[head.rfind("[") + 1:-1]
            source = by_folder_and_name.get((folder, member[:-len(".o")]))
            fields = rest.split()
            if source is None or len(fields) < 2:
                continue
            symbol, kind = fields[0], fields[1]
            if kind == "U":
                used.append((source, symbol))
            elif kind in STRONG:
                defined[symbol].add(source)
            elif kind in WEAK:
                weak[symbol].add(source)
    links = set()
    # A symbol only weak definitions give is an explicit instantiation where one file gives it.
    for source, symbol in used:
        definers = defined.get(symbol) or (weak[symbol] if len(weak.get(symbol, ())) == 1 else ())
        for definer in definers:
            if definer != source:
                links.add((source, definer, symbol))
    return sorted(links)


def circles(edges):
    """Strongly connected components of more than one file (Tarjan)."""
    graph = collections.defaultdict(set)
    for source, target in edges:
        graph[source].add(target)
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(component)

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def closure(layers):
    below = {}

    def reach(folder):
        if folder not in below:
            below[folder] = set()
            for lower in layers.get(folder, ()):
                below[folder] |= {lower} | reach(lower)
        return below[folder]

    for folder in layers:
        reach(folder)
    return below


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("engine")
    parser.add_argument("--layer", action="append", default=[])
    parser.add_argument("--library", action="append", default=[])
    parser.add_argument("--known-circle", default="")
    arguments = parser.parse_args()

    layers = {}
    for layer in arguments.layer:
        folder, _, lower = layer.partition("=")
        layers[folder] = [name for name in lower.split(",") if name]
    allowed = closure(layers)
    libraries = [tuple(library.split("=", 1)) for library in arguments.library]

    includes = read_includes(arguments.engine)
    # (file, file it depends on) -> [(the reason as text, the symbol's name or None)].
    reasons = collections.defaultdict(list)
    for path, targets in sorted(includes.items()):
        for target in targets:
            reasons[(path, target)].append((f"{path} includes {target}", None))
    links = read_links(libraries, arguments.engine, includes) if libraries else []
    names = demangle(sorted({symbol for _, _, symbol in links}))
    texts = {}
    for path in includes:
        with open(os.path.join(arguments.engine, path), encoding="utf-8") as source:
            texts[path] = source.read()
    for user, definer, symbol in links:
        name = plain_name(names[symbol])
        declared = sorted({target for target in includes[user]
                           if re.search(rf"\b{re.escape(name)}\b", texts[target])})
        where = f" (declared in {', '.join(declared)})" if declared else ""
        reasons[(user, definer)].append((f"{user} uses {name}{where}, defined in {definer}", name))

    failed = False
    folders = sorted({folder_of(path) for path in includes})
    for folder in folders:
        if folder not in layers:
            print(f"folder {folder} is in no layer")
            failed = True

    seen = collections.defaultdict(set)
    for source, target in reasons:
        if folder_of(source) != folder_of(target):
            seen[folder_of(source)].add(folder_of(target))
    print("folders used, directly:")
    for folder in folders:
        print(f"  {folder} -> {' '.join(sorted(seen[folder])) or '(none)'}")

    upward = [(edge, text) for edge, texts in sorted(reasons.items()) for text, _ in texts
              if folder_of(edge[0]) != folder_of(edge[1])
              and folder_of(edge[1]) not in allowed.get(folder_of(edge[0]), ())]
    for _, text in upward:
        print(f"upward: {text}")
    failed = failed or bool(upward)

    known = arguments.known_circle
    without_known = [edge for edge, texts in reasons.items()
                     if any(name != known for _, name in texts)]
    left = set().union(*circles(without_known)) if known else set()
    known_seen = False
    found = circles(reasons.keys())
    for component in found:
        is_known = bool(known) and not component & left
        known_seen = known_seen or is_known
        label = f"known circle through {known}, not failing yet" if is_known else "circle"
        print(f"{label}: {' '.join(sorted(component))}")
        for edge, texts in sorted(reasons.items()):
            if edge[0] in component and edge[1] in component:
                for text, _ in texts:
                    print(f"  {text}")
        failed = failed or not is_known
    if known and not known_seen:
        print(f"no circle goes through {known} any more: drop --known-circle")

    print(f"{len(includes)} files, {len(reasons)} dependencies ({len(links)} through symbols): "
          + ("no upward dependency, " if not upward else f"{len(upward)} upward, ")
          + (f"{len(found)} circle(s)" if found else "no circle"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
