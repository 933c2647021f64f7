"""`make install DESTDIR=...` lays out exactly the expected files, and what it installs runs."""
import gzip
import os
import subprocess
import tempfile
import unittest

import helpText
import installedFiles


class InstallTest(unittest.TestCase):
    def install(self, *arguments):
        stage = tempfile.mkdtemp(dir=self.directory.name)
        installedFiles.make("install", f"DESTDIR={stage}", *arguments)
        return stage

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.directory.cleanup()

    def check_tree(self, stage, prefix):
        found = installedFiles.tree(stage)
        expected = {os.path.join(prefix.lstrip("/"), path): ("" if not source.startswith("->") else source)
                    for path, source in installedFiles.FILES.items()}
        self.assertEqual(found, expected)
        root = os.path.join(stage, prefix.lstrip("/"))
        for path, source in installedFiles.FILES.items():
            with self.subTest(path=path):
                installed = os.path.join(root, path)
                if not source and path.startswith("bin/"):
                    self.assertTrue(os.access(installed, os.X_OK))
                elif not source:  # gnmi's telemetry module, a shared object
                    with open(installed, "rb") as module:
                        self.assertEqual(module.read(4), b"\x7fELF")
                elif not source.startswith("->"):
                    opener = gzip.open if path.endswith(".gz") else open
                    with opener(installed, "rb") as copy, open(os.path.join(helpText.SOURCE_DIR, source),
                                                               "rb") as original:
                        self.assertEqual(copy.read(), original.read())
        return root

    def test_default_prefix(self):
        stage = self.install()
        root = self.check_tree(stage, "/usr/local")
        version = subprocess.run([os.path.join(root, "bin/gnmi"), "--version"], capture_output=True,
                                 text=True, timeout=60, env=helpText.PROGRAM_ENV)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertTrue(version.stdout.startswith(f"gnmi {installedFiles.VERSION}"), version.stdout)
        # The installed gnmi loads the installed telemetry module: the endpoint's own error, not a missing module.
        module = subprocess.run([os.path.join(root, "bin/gnmi"), "subscribe", "--address", "127.0.0.1:1", "--password",
                                 "pw", "--prometheus", "127.0.0.1:99999", "/interfaces"], capture_output=True,
                                text=True, timeout=60, env=helpText.PROGRAM_ENV)
        self.assertEqual(module.returncode, 1, module.stderr)
        self.assertIn("--prometheus: cannot serve metrics on 127.0.0.1:99999", module.stderr)
        target = subprocess.run([os.path.join(root, "bin/gnmi-target"), "--help"], capture_output=True,
                                text=True, timeout=60, env=helpText.PROGRAM_ENV)
        self.assertEqual(target.returncode, 0, target.stderr)
        self.assertIn("--address", target.stdout)
        # The installed bash completion, loaded as bash-completion loads it, serves both names.
        completions = os.path.join(root, "share/bash-completion/completions")
        registered = subprocess.run(
            ["bash", "--norc", "--noprofile", "-c",
             f"source {completions}/gnmi-target && complete -p gnmi gnmi-target"],
            capture_output=True, text=True, timeout=60)
        self.assertEqual(registered.stdout.split("\n")[:2],
                         ["complete -F _gnmi gnmi", "complete -F _gnmi gnmi-target"], registered.stderr)

    def test_prefix_is_honoured(self):
        root = self.check_tree(self.install("PREFIX=/opt/gnmi"), "/opt/gnmi")
        # Without its module, gnmi says so where one is needed (unless the machine has one installed).
        installed = os.path.join(installedFiles.cache_value("CMAKE_INSTALL_PREFIX"), "lib/gnmi/gnmi-telemetry.so")
        if os.path.exists(installed):
            self.skipTest(f"{installed} is installed on this machine")
        os.remove(os.path.join(root, "lib/gnmi/gnmi-telemetry.so"))
        missing = subprocess.run([os.path.join(root, "bin/gnmi"), "subscribe", "--address", "127.0.0.1:1",
                                  "--password", "pw", "--prometheus", "127.0.0.1:0", "/interfaces"],
                                 capture_output=True, text=True, timeout=60, env=helpText.PROGRAM_ENV)
        self.assertEqual(missing.returncode, 1, missing.stderr)
        self.assertIn("gnmi: the telemetry module is not installed (", missing.stderr)
        self.assertIn("): --prometheus, --nats and collect need it", missing.stderr)


if __name__ == "__main__":
    unittest.main()
