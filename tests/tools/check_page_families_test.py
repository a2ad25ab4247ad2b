#!/usr/bin/env python3
"""The page-family lint on a small tree: what it flags and what it lets by."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(sys.argv[1])

FILES = {
    # Flagged: another family, a manager from a page and from a view, a page from a view.
    "app/pages/dashboard/card.cpp": '#include "app/pages/profiles/profiles_view.h"\n',
    "app/pages/profiles/custom/editor.cpp": '#include "app/pages/settings/dns_view.h"\n#include "app/manager/file_picker.h"\n',
    "app/views/row.h": '#include "app/manager/shortcut_labels.h"\n#include <app/pages/editor/editor_page.h>\n',
    # Let by: the family's own subfolder, its parent, views, the face, a comment.
    "app/pages/profiles/custom/view.cpp": '#include "app/pages/profiles/profile_item.h"\n#include "app/views/scaffold.h"\n',
    "app/pages/profiles/item.cpp": '#include "app/pages/profiles/custom/view.h"\n/*\n#include "app/pages/tools/x.h"\n*/\n',
    "app/views/desktop_face.cpp": '#include "app/manager/system_facade.h"\n',
}

EXPECTED = [
    "app/pages/dashboard/card.cpp:1: family dashboard includes family profiles",
    "app/pages/profiles/custom/editor.cpp:1: family profiles includes family settings",
    "app/pages/profiles/custom/editor.cpp:2: a screen includes a desktop manager",
    "app/views/row.h:1: a screen includes a desktop manager",
    "app/views/row.h:2: a shared view includes a page",
]


def run(root):
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as d:
    root = pathlib.Path(d)
    for name, text in FILES.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    out = run(root)
    lines = out.stdout.splitlines()
    assert out.returncode == 1, out
    assert len(lines) == len(EXPECTED), lines
    for line, want in zip(lines, EXPECTED):
        assert line.startswith(want), (line, want)
    for name in ("app/pages/dashboard/card.cpp", "app/pages/profiles/custom/editor.cpp", "app/views/row.h"):
        (root / name).unlink()
    clean = run(root)
    assert clean.returncode == 0 and clean.stdout == "", clean
print("ok")
