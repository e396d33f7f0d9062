#!/usr/bin/env python3
"""Fails when two folders under src/ include from each other, directly or through others.

Checked at three grains: the top-level folders of src/ (platform/ as a whole), the areas of
platform/ (each with its linux/ and fake/), and every directory on its own."""
import os
import re
import sys

source_root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src'))
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def top_level(path):
    parts = path.split('/')
    return parts[0] if len(parts) > 1 else None


def area(path):
    parts = path.split('/')
    if parts[0] == 'platform' and len(parts) > 2:
        return 'platform/' + parts[1]
    return top_level(path)


def directory(path):
    return os.path.dirname(path) or None


def includes():
    """Pairs (including file, included file), both relative to src/."""
    for folder, _, files in os.walk(source_root):
        for name in files:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8') as file:
                    for included in include.findall(file.read()):
                        if os.path.exists(os.path.join(source_root, included)):
                            yield os.path.relpath(path, source_root), included


def cycle(pairs, folder_of):
    edges = {}
    for source, target in pairs:
        a, b = folder_of(source), folder_of(target)
        if a and b and a != b:
            edges.setdefault(a, set()).add(b)
    state = {}

    def visit(node, trail):
        state[node] = 'open'
        for successor in sorted(edges.get(node, ())):
            if state.get(successor) == 'open':
                return trail[trail.index(successor):] + [node, successor]
            if successor not in state:
                found = visit(successor, trail + [node])
                if found:
                    return found
        state[node] = 'done'
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


pairs = list(includes())
failed = False
for grain, folder_of in (('top-level folders', top_level), ('platform areas', area), ('directories', directory)):
    found = cycle(pairs, folder_of)
    if found:
        print('include cycle between %s: %s' % (grain, ' -> '.join(found)))
        failed = True
sys.exit(1 if failed else 0)
