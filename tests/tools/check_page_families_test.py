#!/usr/bin/env python3
"""The page-family lint on a small tree: what it flags and what it lets by."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(sys.argv[1])

FILES = {
    # Flagged: another family, a manager from a page and from a view, a page
    # from a view, the app's dialogs from a page and from a view.
    "app/pages/dashboard/card.cpp": '#include "app/pages/profiles/profiles_view.h"\n',
    "app/pages/profiles/custom/editor.cpp": '#include "app/pages/settings/dns_view.h"\n#include "app/manager/file_picker.h"\n'
    '#include "app/dialogs/dialogs.h"\n',
    "app/views/row.h": '#include "app/manager/shortcut_labels.h"\n#include <app/pages/editor/editor_page.h>\n'
    '#include <app/dialogs/dialogs.h>\n',
    # Let by: the family's own subfolder, its parent, views, the face, a
    # comment, another header of the dialogs.
    "app/pages/profiles/custom/view.cpp": '#include "app/pages/profiles/profile_item.h"\n#include "app/views/scaffold.h"\n'
    '#include "app/dialogs/text_input_bridge.h"\n',
    "app/pages/profiles/item.cpp": '#include "app/pages/profiles/custom/view.h"\n/*\n#include "app/pages/tools/x.h"\n*/\n',
    "app/views/desktop_face.cpp": '#include "app/manager/system_facade.h"\n',
    # The module order: a page agreeing with the list, a DEPS and an include
    # running up and a root file of app/ in a page (flagged); the
    # written-down exception, a family's subfolder and its parent (let by).
    "app/CMakeLists.txt": "qv_add_existing_subdirs(\n  models common l10n views pages/profiles pages/profiles/custom)\n",
    "app/MODULE_ORDER.md": "1. `models common`: x\n2. `l10n`: y\n3. `views`\n4. `pages/*`: z\n",
    "app/models/CMakeLists.txt": "qv_add_module(qv_models APP DEPS qv_l10n)\n",
    "app/common/CMakeLists.txt": "qv_add_module(qv_common APP DEPS qv_models)\n",
    "app/l10n/CMakeLists.txt": "qv_add_module(qv_l10n APP DEPS qv_models qv_common)\n",
    "app/models/record.cpp": '#include "app/common/app_exception.h"\n#include "app/l10n/texts.h"\n#include "app/models/x.h"\n',
    "app/l10n/texts.cpp": '#include "app/common/task.h"\n#include "app/views/scaffold.h"\n',
    "app/pages/profiles/custom/page.cpp": '#include "app/pages/profiles/profile_item.h"\n#include "app/global_state.h"\n',
}

EXPECTED = [
    "app/models/CMakeLists.txt: qv_models links qv_l10n of l10n, listed after models",
    "app/l10n/texts.cpp:2: l10n includes views, listed after it",
    "app/models/record.cpp:2: models includes l10n, listed after it",
    "app/pages/profiles/custom/page.cpp:2: pages/profiles/custom includes (the root files of app/), listed after it",
    "app/pages/dashboard/card.cpp:1: family dashboard includes family profiles",
    "app/pages/profiles/custom/editor.cpp:1: family profiles includes family settings",
    "app/pages/profiles/custom/editor.cpp:2: a screen includes a desktop manager",
    "app/pages/profiles/custom/editor.cpp:3: a screen includes the dialogs rather than the dialog service",
    "app/views/row.h:1: a screen includes a desktop manager",
    "app/views/row.h:2: a shared view includes a page",
    "app/views/row.h:3: a screen includes the dialogs rather than the dialog service",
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
    (root / "app/models/CMakeLists.txt").write_text("qv_add_module(qv_models APP)\n")
    (root / "app/models/record.cpp").write_text('#include "app/common/app_exception.h"\n')
    (root / "app/l10n/texts.cpp").write_text('#include "app/common/task.h"\n')
    (root / "app/pages/profiles/custom/page.cpp").write_text('#include "app/pages/profiles/profile_item.h"\n')
    # The root files themselves include any module.
    (root / "app/bootstrap.cpp").write_text('#include "app/pages/profiles/profile_item.h"\n#include "app/main.h"\n')
    # A page that no longer agrees with the list.
    (root / "app/MODULE_ORDER.md").write_text("1. `common models`: x\n2. `l10n`\n3. `views`\n4. `pages/*`\n")
    stale = run(root)
    assert stale.returncode == 1 and stale.stdout.startswith("app/MODULE_ORDER.md: lists common models"), stale
    (root / "app/MODULE_ORDER.md").write_text("1. `models common`: x\n2. `l10n`\n3. `views`\n4. `pages/*`\n")
    clean = run(root)
    assert clean.returncode == 0 and clean.stdout == "", clean
print("ok")
