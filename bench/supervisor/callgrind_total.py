"""The instructions callgrind counts for one run of a command: the total of its whole run, or of the
functions its --toggle-collect options name. Shared by the supervisor benchmarks' callgrind companions."""

import os
import re
import subprocess
import tempfile


def callgrind_total(command, options=(), env=None):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *options] + list(command),
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as text:
            for line in text:
                match = re.match(r"(?:summary|totals):\s+(\d+)", line)
                if match:
                    return int(match.group(1))
    raise RuntimeError("callgrind wrote no total")
