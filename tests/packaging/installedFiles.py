"""The tree `make install` and the Debian package lay out, relative to the prefix, and the
helpers both tests use to build it."""
import os
import re
import subprocess

import helpText

# Path under the prefix -> the source it is a copy of ("" for built programs and gnmi's telemetry
# module), or "-> TARGET"
# for a symbolic link. Man pages and the changelog are installed gzip-compressed.
FILES = {
    "bin/gnmi": "",
    "bin/gnmi-target": "",
    "lib/gnmi/gnmi-telemetry.so": "",
    "share/man/man1/gnmi.1.gz": "packaging/gnmi.1",
    "share/man/man1/gnmi-target.1.gz": "packaging/gnmi-target.1",
    "share/bash-completion/completions/gnmi": "packaging/completion/gnmi.bash",
    "share/bash-completion/completions/gnmi-target": "-> gnmi",
    "share/zsh/vendor-completions/_gnmi": "packaging/completion/_gnmi",
    "share/doc/gnmi/README.md": "README.md",
    "share/doc/gnmi/copyright": "packaging/copyright",
    "share/doc/gnmi/changelog.gz": "packaging/changelog",
}

BUILD_DIR = os.environ.get("GNMI_BUILD_DIR", "build")
VERSION = os.environ.get("GNMI_VERSION", "")


def make(*arguments):
    """Runs the project's Makefile on this build tree, as a user would, on two cores."""
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR", "PREFIX")}
    result = subprocess.run(["make", "-s", "-C", helpText.SOURCE_DIR, f"BUILD={BUILD_DIR}", "JOBS=2",
                             *arguments], capture_output=True, text=True, env=environment, timeout=600)
    if result.returncode != 0:
        raise AssertionError(f"make {' '.join(arguments)} exited {result.returncode}:\n"
                             f"{result.stdout[-3000:]}\n{result.stderr[-3000:]}")
    return result.stdout


def tree(root):
    """{path relative to ROOT: "-> TARGET" for links, "" for files} of everything but directories."""
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root)
            found[relative] = "-> " + os.readlink(path) if os.path.islink(path) else ""
    return found


def cache_value(name):
    """A value from the build tree's CMake cache."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(rf"{re.escape(name)}:[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                return match.group(1)
    raise AssertionError(f"{name} is not in the CMake cache")
