"""`make package` builds a Debian package with the expected contents and fields, Depends computed
from the binaries' shared libraries, no lintian error, and programs that run from an unpacked copy."""
import os
import re
import subprocess
import tempfile
import unittest

import installedFiles


def run(*arguments, **options):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=300, **options)


def needed_packages(binaries):
    """The Debian packages holding the shared libraries the binaries name (DT_NEEDED)."""
    packages = set()
    for binary in binaries:
        needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", run("readelf", "-d", binary).stdout))
        for line in run("ldd", binary).stdout.splitlines():
            match = re.match(r"\s*(\S+)\s+=>\s+(/\S+)", line) or re.match(r"\s*(/\S+/(\S+?))\s", line)
            if not match:
                continue
            name, path = (match.group(1), match.group(2)) if "=>" in line else (match.group(2), match.group(1))
            if os.path.basename(name) not in needed:
                continue
            owner = run("dpkg", "-S", path)
            if owner.returncode != 0:  # merged /usr: dpkg may know the file by its other name
                owner = run("dpkg", "-S", os.path.realpath(path))
            packages.add(owner.stdout.split(":")[0])
    return packages


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        installedFiles.make("package")
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        cls.deb = os.path.join(installedFiles.BUILD_DIR, "package",
                               f"gnmi_{installedFiles.VERSION}_{architecture}.deb")
        cls.architecture = architecture
        cls.root = tempfile.TemporaryDirectory()
        unpacked = run("dpkg", "-x", cls.deb, cls.root.name)
        assert unpacked.returncode == 0, unpacked.stderr

    @classmethod
    def tearDownClass(cls):
        cls.root.cleanup()

    def field(self, name):
        result = run("dpkg-deb", "-f", self.deb, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_fields(self):
        self.assertEqual(self.field("Package"), "gnmi")
        self.assertEqual(self.field("Version"), installedFiles.VERSION)
        self.assertEqual(self.field("Architecture"), self.architecture)
        self.assertEqual(self.field("Maintainer"), installedFiles.cache_value("GNMI_PACKAGE_MAINTAINER"))
        with open(os.path.join(installedFiles.helpText.PACKAGING_DIR, "changelog"), encoding="utf-8") as log:
            self.assertEqual(re.match(r"gnmi \(([^)]+)\)", log.readline()).group(1), installedFiles.VERSION,
                             "the changelog's latest entry is not this version")

    def test_depends_names_the_packages_of_the_linked_libraries(self):
        depends = {re.split(r"[\s(:]", entry.strip())[0] for entry in self.field("Depends").split(",")}
        binaries = [os.path.join(self.root.name, "usr", name)
                    for name in ("bin/gnmi", "bin/gnmi-target", "lib/gnmi/gnmi-telemetry.so")]
        self.assertEqual(depends, needed_packages(binaries))
        # Every dependency carries the version dpkg-shlibdeps derived from the library's symbols.
        for entry in self.field("Depends").split(","):
            self.assertRegex(entry.strip(), r"^\S+ \(>= [^)]+\)$")

    def test_contents(self):
        listing = run("dpkg-deb", "-c", self.deb).stdout.splitlines()
        found = {}
        for line in listing:
            columns = line.split(None, 5)
            if columns[0].startswith("d"):
                continue
            name = columns[5]
            target = ""
            if " -> " in name:
                name, target = name.split(" -> ")
                target = "-> " + target
            found[os.path.relpath(name, "./usr")] = target
            self.assertEqual(columns[1], "root/root", line)
        expected = {path: (source if source.startswith("->") else "")
                    for path, source in installedFiles.FILES.items()}
        self.assertEqual(found, expected)

    def test_unpacked_programs_run(self):
        version = run(os.path.join(self.root.name, "usr/bin/gnmi"), "--version",
                      env=installedFiles.helpText.PROGRAM_ENV)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertTrue(version.stdout.startswith(f"gnmi {installedFiles.VERSION}"), version.stdout)
        target = run(os.path.join(self.root.name, "usr/bin/gnmi-target"), "--help",
                     env=installedFiles.helpText.PROGRAM_ENV)
        self.assertEqual(target.returncode, 0, target.stderr)
        man = run("man", "-l", os.path.join(self.root.name, "usr/share/man/man1/gnmi.1.gz"),
                  env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertIn("EXIT STATUS", re.sub(".\b", "", man.stdout))

    def test_completion_is_where_the_shells_look(self):
        # Debian's zsh has its vendor folder on fpath; bash-completion looks in its own folder.
        fpath = run("zsh", "-fc", "print -l $fpath").stdout.split()
        self.assertIn("/usr/share/zsh/vendor-completions", fpath)
        registered = run("bash", "--norc", "--noprofile", "-c",
                         f"source {self.root.name}/usr/share/bash-completion/completions/gnmi && complete -p gnmi")
        self.assertEqual(registered.stdout.strip(), "complete -F _gnmi gnmi", registered.stderr)

    def test_apt_would_install_it(self):
        simulated = run("apt-get", "install", "--simulate", "--no-download", os.path.abspath(self.deb))
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
        self.assertRegex(simulated.stdout, r"(?m)^Inst gnmi ")

    def test_lintian_reports_no_error(self):
        report = run("lintian", "--tag-display-limit", "0", self.deb)
        print(report.stdout, end="")  # warnings and notes stay in the test's log
        errors = [line for line in report.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], report.stderr)
        self.assertEqual(report.returncode, 0, report.stderr)


if __name__ == "__main__":
    unittest.main()
