"""The zsh completion, driven in an interactive zsh on a pseudo-terminal: the line is typed,
Tab pressed, and every candidate the completion system adds is recorded."""
import os
import pty
import select
import shlex
import tempfile
import time
import unittest

import helpText

COMPLETION_DIR = os.path.join(helpText.PACKAGING_DIR, "completion")

# A line typed before Tab, and the candidates it gets.
CASES = [
    ("gnmi ", {"probe", "capabilities", "get", "subscribe", "set", "schema", "validate"}),
    ("gnmi get --format ", {"text", "json", "tree", "prototext"}),
    ("gnmi get --encoding=", {"proto", "json", "json_ietf", "bytes", "ascii"}),
    ("gnmi set --encoding ", {"json", "json_ietf"}),
    ("gnmi --address x:1 subscribe --mode ", {"once", "poll", "stream"}),
    ("gnmi subscribe --stream-mode ", {"sample", "on-change", "target-defined"}),
    ("gnmi get --type ", {"all", "config", "state", "operational"}),
    ("gnmi --ca-file ser", {"server.pem", "server.key"}),
    ("gnmi-target --fault ", {"silent", "error", "unknown-path", "json-ietf", "subscribe-error",
                              "once-waits-for-half-close", "poll-without-sync", "set-results-invalid",
                              "set-results-empty", "valueless-update", "empty-answer"}),
    ("gnmi-target --data d", {"data.json"}),
    ("gnmi-target --encodings proto,", {"json", "json_ietf"}),
    # Paths of the model, asked of gnmi itself.
    ("gnmi get '/interfaces/interface[name=Ethernet1]/co", {"/interfaces/interface[name=Ethernet1]/config/"}),
    ("gnmi get /interfaces/in", {"/interfaces/interface/", "/interfaces/interface[name="}),
    ("gnmi subscribe /system/config/host", {"/system/config/hostname"}),
    ("gnmi schema /system/c", {"/system/clock/", "/system/config/", "/system/cpus/"}),
    ("gnmi set --update /system/config/dom", {"/system/config/domain-name"}),
    ("gnmi set --delete=/system/cl", {"/system/clock/"}),
    ("gnmi get --prefix /sys", {"/system/"}),
    ("gnmi validate --path /system/con", {"/system/config/"}),
    ("gnmi validate --config-only d", {"data.json"}),
]


def candidates(line, directory, hits):
    """What Tab after LINE offers in a fresh zsh with the completion on its fpath."""
    if os.path.exists(hits):
        os.remove(hits)
    pid, terminal = pty.fork()
    if pid == 0:
        # The completion asks gnmi for paths as the user's shell would find it: on PATH.
        os.environ["PATH"] = helpText.BIN_DIR + os.pathsep + os.environ.get("PATH", "")
        os.execvp("zsh", ["zsh", "-f", "-i"])
    setup = [
        f"fpath=({shlex.quote(COMPLETION_DIR)} $fpath); autoload -Uz compinit; compinit -u -D",
        # Every candidate passes through compadd: record it, then add it as usual.
        'compadd() { local -a found; builtin compadd -O found "$@"; '
        f'print -rl -- $found >> {shlex.quote(hits)}; builtin compadd "$@" }}',
        f"cd {shlex.quote(directory)}",
    ]

    def drain(seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([terminal], [], [], 0.05)
            if ready:
                try:
                    os.read(terminal, 65536)
                except OSError:
                    return

    try:
        os.write(terminal, "".join(command + "\n" for command in setup).encode())
        drain(0.3)
        os.write(terminal, (line + "\t").encode())
        # Wait for the candidates, then for the last of them.
        deadline, size = time.monotonic() + 10, -1
        while time.monotonic() < deadline:
            drain(0.25)
            now = os.path.getsize(hits) if os.path.exists(hits) else -1
            if now >= 0 and now == size:
                break
            size = now
    finally:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.close(terminal)
    if not os.path.exists(hits):
        return set()
    with open(hits) as found:
        return set(found.read().split())


class ZshCompletionTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        for name in ("server.pem", "server.key", "data.json"):
            open(os.path.join(self.directory.name, name), "w").close()
        self.hits = os.path.join(self.directory.name, ".hits")

    def tearDown(self):
        self.directory.cleanup()

    def test_cases(self):
        for line, expected in CASES:
            with self.subTest(line=line + "|"):
                self.assertEqual(candidates(line, self.directory.name, self.hits), expected)

    def test_options_agree_with_help(self):
        """As for bash: all of --help is offered, and nothing the parser would refuse to take."""
        for program in helpText.PROGRAMS:
            scopes = helpText.help_scopes(program)
            top = helpText.help_long_options(scopes[""])
            for command, text in scopes.items():
                line = " ".join([program] + ([command] if command else [])) + " --"
                with self.subTest(line=line + "|"):
                    offered = candidates(line, self.directory.name, self.hits)
                    own = helpText.help_long_options(text)
                    self.assertEqual((sorted(own - offered), sorted(offered - top - own)), ([], []),
                                     "(in --help but not offered, offered but unknown to the parser)")


if __name__ == "__main__":
    unittest.main()
