"""The bash completion, driven as bash drives it: COMP_WORDS and COMP_CWORD set, then the
function that `complete -p` names for the command, in a non-interactive bash."""
import os
import shlex
import subprocess
import tempfile
import unittest

import helpText

SCRIPT = os.path.join(helpText.PACKAGING_DIR, "completion", "gnmi.bash")
ENCODINGS = {"proto", "json", "json_ietf", "bytes", "ascii"}
COMMANDS = {"probe", "capabilities", "get", "subscribe", "set", "schema", "validate"}
TOP_PATHS = {"/acl/", "/bgp/", "/components/", "/interfaces/", "/local-routes/", "/messages/", "/network-instances/",
             "/routing-policy/", "/system/"}
FAULTS = {"silent", "error", "unknown-path", "json-ietf", "subscribe-error", "once-waits-for-half-close",
          "poll-without-sync", "set-results-invalid", "set-results-empty", "valueless-update", "empty-answer"}
# Files of the fixture directory the cases complete in.
FILES = ("secret.txt", "server.pem", "server.key", "data.json")

# Words up to the cursor (the last is the word being completed), and what completes it.
CASES = [
    (["gnmi", ""], COMMANDS),
    (["gnmi", "su"], {"subscribe"}),
    (["gnmi", "--address", "get", "g"], {"get"}),  # "get" there is the address, not the command
    (["gnmi", "--tls", "g"], {"get"}),
    (["gnmi", "get", "--enc"], {"--encoding"}),
    (["gnmi", "get", "--str"], set()),
    (["gnmi", "subscribe", "--str"], {"--stream-mode"}),
    (["gnmi", "get", "--encoding", ""], ENCODINGS),
    (["gnmi", "--encoding", "json"], {"json", "json_ietf"}),
    (["gnmi", "set", "--encoding", ""], {"json", "json_ietf"}),
    (["gnmi", "get", "--encoding", "=", "js"], {"json", "json_ietf"}),  # --encoding=js
    (["gnmi", "get", "--encoding", "="], ENCODINGS),
    (["gnmi", "subscribe", "--mode", ""], {"once", "poll", "stream"}),
    (["gnmi", "subscribe", "--stream-mode", "on"], {"on-change"}),
    (["gnmi", "subscribe", "--stream-mode", ""], {"sample", "on-change", "target-defined"}),
    (["gnmi", "get", "--type", ""], {"all", "config", "state", "operational"}),
    (["gnmi", "get", "--format", ""], {"text", "json", "tree", "prototext"}),
    (["gnmi", "capabilities", "--format", ""], {"text", "json"}),
    (["gnmi", "subscribe", "--format", "t"], {"text"}),
    (["gnmi", "--password-file", "s"], {"secret.txt", "server.pem", "server.key", "sub"}),
    (["gnmi", "get", "--tls", "--ca-file", "server."], {"server.pem", "server.key"}),
    (["gnmi", "--token-file", "=", "sec"], {"secret.txt"}),
    (["gnmi", "--config", "d"], {"data.json"}),
    (["gnmi", "get", "--address", ""], set()),  # free text: nothing to offer
    # Paths of the model, asked of gnmi itself. bash breaks words at "=", so a key's "=" splits
    # the path, and only what follows the last "=" is replaced.
    (["gnmi", "get", "/interfaces", ""], TOP_PATHS),
    (["gnmi", "get", "/interfaces/interface[name", "=", "Ethernet1]/co"], {"Ethernet1]/config/"}),
    (["gnmi", "subscribe", "/interfaces/interface[name", "=", "e1]/state/oper"], {"e1]/state/oper-status"}),
    (["gnmi", "get", "/interfaces/in"], {"/interfaces/interface/", "/interfaces/interface[name="}),
    (["gnmi", "schema", "/system/config/host"], {"/system/config/hostname"}),
    (["gnmi", "get", "/system/config/hostname/"], set()),
    (["gnmi", "set", "--update", "/system/config/dom"], {"/system/config/domain-name"}),
    (["gnmi", "set", "--update", "=", "/system/con"], {"/system/config/"}),  # --update=/system/con
    (["gnmi", "set", "--replace", "/interfaces/interface[name", "=", "e1]/config/m"], {"e1]/config/mtu"}),
    (["gnmi", "set", "--update", "/system/config/hostname", "=", "r"], set()),  # the value is free
    (["gnmi", "set", "--delete", "/network-instances/network-instance["], {"/network-instances/network-instance[name="}),
    (["gnmi", "get", "--prefix", "/sys"], {"/system/"}),
    (["gnmi", "capabilities", "/sys"], set()),  # takes no paths
    (["gnmi", "schema", "--"], {"--help", "--depth", "--search", "--format"}),
    (["gnmi", "validate", "--path", "/system/con"], {"/system/config/"}),
    (["gnmi", "validate", "--complete", "d"], {"data.json"}),
    (["gnmi-target", "--fault", ""], FAULTS),
    (["gnmi-target", "--data", "d"], {"data.json"}),
    (["gnmi-target", "--tls-key", "server.k"], {"server.key"}),
    (["gnmi-target", "--pre"], {"--prefixed"}),
    (["gnmi-target", "--encodings", ""], {"json", "json_ietf", "proto"}),
    (["gnmi-target", "--encodings", "proto,j"], {"proto,json", "proto,json_ietf"}),
    (["gnmi-target", "--encodings", "json,"], {"json,json_ietf", "json,proto"}),  # no value twice
    (["gnmi", "get", "--con"], {"--config"}),  # a command takes the settings options too
    (["gnmi", "cap", "--enc"], set()),  # capabilities asks for no encoding
    (["gnmi", "sub", "--str"], {"--stream-mode"}),
    (["gnmi", "--compression", ""], {"gzip", "none"}),
    (["gnmi-target", ""], set()),
]
SEPARATOR = "\x1e"


def complete(cases, directory):
    """COMPREPLY of each case: one bash, the completion sourced, each case run in turn."""
    lines = [f"source {shlex.quote(SCRIPT)}", f"cd {shlex.quote(directory)}"]
    for words in cases:
        lines += [
            f"COMP_WORDS=({' '.join(shlex.quote(word) for word in words)})",
            f"COMP_CWORD={len(words) - 1}",
            f"COMP_LINE={shlex.quote(' '.join(words))}",
            'COMP_POINT=${#COMP_LINE}',
            'COMPREPLY=()',
            # The function the command's completion is bound to: "complete -F _fn gnmi".
            f'binding=$(complete -p {shlex.quote(words[0])}) || exit 1',
            'read -r -a binding <<<"$binding"',
            'for ((i = 0; i < ${#binding[@]}; i++)); do [[ ${binding[i]} == -F ]] && fn=${binding[i+1]}; done',
            '"$fn" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"',
            '((${#COMPREPLY[@]})) && printf "%s\\n" "${COMPREPLY[@]}"',
            f"printf '{SEPARATOR}\\n'",
        ]
    # The completion asks gnmi for paths as the user's shell would find it: on PATH.
    env = dict(helpText.PROGRAM_ENV, PATH=helpText.BIN_DIR + os.pathsep + os.environ.get("PATH", ""))
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", "\n".join(lines)], capture_output=True,
                            text=True, timeout=60, env=env)
    if result.returncode != 0:
        raise AssertionError(f"bash exited {result.returncode}: {result.stderr}")
    replies = result.stdout.split(SEPARATOR + "\n")[:-1]
    return [set(reply.split("\n")) - {""} for reply in replies], result.stderr


class BashCompletionTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        for name in FILES:
            open(os.path.join(self.directory.name, name), "w").close()
        os.mkdir(os.path.join(self.directory.name, "sub"))

    def tearDown(self):
        self.directory.cleanup()

    def test_cases(self):
        replies, errors = complete([words for words, _ in CASES], self.directory.name)
        self.assertEqual(errors, "")
        self.assertEqual(len(replies), len(CASES))
        for (words, expected), reply in zip(CASES, replies):
            with self.subTest(words=" ".join(words) + "|"):
                self.assertEqual(reply, expected)

    def test_options_and_values_agree_with_help(self):
        """`PROGRAM --` offers exactly the long options of its --help; `PROGRAM COMMAND --` every
        option of the command's --help and nothing the parser would not take there (the program's
        options are taken after a command too). An option whose --help shows its values completes
        to those values."""
        cases, checks = [], []
        for program in helpText.PROGRAMS:
            scopes = helpText.help_scopes(program)
            top = helpText.help_long_options(scopes[""])
            for command, text in scopes.items():
                words = [program] + ([command] if command else [])
                cases.append(words + ["--"])
                checks.append((helpText.help_long_options(text), top | helpText.help_long_options(text)))
                for option, values in helpText.help_values(text).items():
                    cases.append(words + [option, ""])
                    checks.append((values, values))
        replies, _ = complete(cases, self.directory.name)
        for words, (least, most), reply in zip(cases, checks, replies):
            with self.subTest(words=" ".join(words) + "|"):
                self.assertEqual((sorted(least - reply), sorted(reply - most)), ([], []),
                                 "(in --help but not offered, offered but unknown to the parser)")

    def test_offered_values_are_what_gnmi_takes(self):
        """Every value offered for an option of gnmi passes its parser, and a value that is not
        offered is refused naming the option: the lists follow the program, not the other way.
        Paths are free text that the model only suggests."""
        files = set(FILES) | {"sub"}
        cases = []
        for command, text in helpText.help_scopes("gnmi").items():
            words = ["gnmi"] + ([command] if command else [])
            operands = ["/interfaces"] if helpText.help_needs_operand(text) else []
            for option in sorted(helpText.help_value_options(text)):
                cases.append((words, option, operands))
        replies, _ = complete([words + [option, ""] for words, option, _ in cases], self.directory.name)
        # Nothing listens on port 1 of the loopback, so a call that gets that far fails at once.
        connection = ["--address", "127.0.0.1:1", "--password", "unused-password", "--timeout", "2s"]
        checked = 0
        for (words, option, operands), reply in zip(cases, replies):
            if not reply or reply == files or reply == TOP_PATHS:
                continue
            for value, accepted in [(value, True) for value in sorted(reply)] + [("bogus", False)]:
                with self.subTest(words=" ".join(words), option=option, value=value):
                    args = ([os.path.join(helpText.BIN_DIR, "gnmi")] + words[1:] + connection + [option, value] +
                            operands)
                    result = subprocess.run(args, capture_output=True, text=True, timeout=60,
                                            stdin=subprocess.DEVNULL, env=helpText.PROGRAM_ENV)
                    blamed = option in result.stderr and result.returncode == 2
                    self.assertNotEqual(blamed, accepted, result.stderr)
                    checked += 1
        self.assertGreater(checked, 0)


if __name__ == "__main__":
    unittest.main()
