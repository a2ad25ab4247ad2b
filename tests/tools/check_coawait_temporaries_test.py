#!/usr/bin/env python3
"""The co_await lint on a small tree: what it flags and what it lets by."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(sys.argv[1])

SOURCE = """\
Task<void> flagged() {
  co_await run([this] { return step(); });
  co_await put(p, Options{.quiet = true});
  const auto a = co_await ask(body, {.title = t.tip(), .confirmText = t.delete_()});
  co_await put(p, {});
}

Task<void> letBy() {
  const MessageOptions question{.title = t.tip()};
  auto asking = ask(body, question);
  co_await asking;
  co_await put(p, PutOptions());
  co_await step(values[0], f(x));
}
"""

with tempfile.TemporaryDirectory() as root:
    path = pathlib.Path(root, "app/pages/x.cpp")
    path.parent.mkdir(parents=True)
    path.write_text(SOURCE)
    run = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
    lines = sorted(int(l.split(":")[1]) for l in run.stdout.splitlines())
    if run.returncode != 1 or lines != [2, 3, 4, 5]:
        print(f"expected lines 2-5 flagged (exit 1), got {lines} (exit {run.returncode}):\n{run.stdout}{run.stderr}")
        sys.exit(1)
