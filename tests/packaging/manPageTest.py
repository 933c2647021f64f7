"""The man pages render without warnings and document exactly the options --help lists."""
import os
import re
import subprocess
import unittest

import helpText

PAGES = {program: os.path.join(helpText.PACKAGING_DIR, program + ".1") for program in helpText.PROGRAMS}
# The installed, compressed form, as `make install` lays it out.
BUILT_PAGES = {program: os.path.join(os.environ.get("GNMI_PACKAGING_BINARY_DIR", ""), program + ".1.gz")
               for program in helpText.PROGRAMS}
UTF8 = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")


def man_scope(sections, program, command):
    """The options a man page documents where --help of COMMAND lists them: gnmi itself lists the
    general and connection options (which every command takes as well), a command its own."""
    if program == "gnmi-target":
        return helpText.man_options(sections[("options", "")])
    if not command:
        keys = [("options", "general options"), ("options", "connection options")]
    else:
        keys = [("options", command + " options")]
    names = set().union(*(helpText.man_options(sections.get(key, [])) for key in keys))
    return names | ({"-h", "--help"} if command else set())


class RenderTest(unittest.TestCase):
    def test_groff_renders_without_warnings(self):
        for program, page in PAGES.items():
            with self.subTest(program=program):
                result = subprocess.run(["groff", "-ww", "-man", "-Tutf8", page], capture_output=True,
                                        text=True, env=UTF8, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertIn("EXIT STATUS", re.sub(".\b", "", result.stdout))

    def test_man_renders_the_installed_page_without_warnings(self):
        for program, page in BUILT_PAGES.items():
            with self.subTest(program=program):
                result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                        env=UTF8, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertIn(program, result.stdout)

    def test_pages_name_this_version(self):
        version = os.environ.get("GNMI_VERSION", "")
        for program, page in PAGES.items():
            with open(page, encoding="utf-8") as source:
                self.assertIn(f'"gnmi {version}"', source.readline(), program)

    def test_gnmi_has_every_section_an_operator_looks_for(self):
        titles = {section for section, _ in helpText.man_sections(PAGES["gnmi"])}
        for title in ("synopsis", "description", "commands", "options", "exit status", "environment",
                      "files", "security", "examples"):
            self.assertIn(title, titles)


class AgreementTest(unittest.TestCase):
    def test_every_option_is_in_both_help_and_man_page(self):
        for program in helpText.PROGRAMS:
            sections = helpText.man_sections(PAGES[program])
            for command, text in helpText.help_scopes(program).items():
                with self.subTest(program=program, command=command or "(none)"):
                    in_help = helpText.help_options(text)
                    in_man = man_scope(sections, program, command)
                    self.assertEqual(
                        (sorted(in_help - in_man), sorted(in_man - in_help)), ([], []),
                        "(in --help only, in the man page only)")

    def test_commands_are_in_both(self):
        sections = helpText.man_sections(PAGES["gnmi"])
        in_help = helpText.help_commands(helpText.run_help("gnmi"))
        self.assertEqual(helpText.man_commands(sections[("commands", "")]), in_help)
        documented = {title[:-len(" options")] for section, title in sections
                      if section == "options" and title.endswith(" options")}
        self.assertLessEqual(documented - {"general", "connection"}, in_help,
                             "options documented for a command that --help does not list")

    def test_environment_and_configuration_keys_are_in_both(self):
        """The man page's GNMI_ variables are those --help names, each for the same option and key."""
        sections = helpText.man_sections(PAGES["gnmi"])
        documented = {tag.split()[1]: body for tag, body in helpText.man_items(sections[("environment", "")])
                      if tag.split()[1].startswith("GNMI_")}
        sources = helpText.help_sources(helpText.run_help("gnmi"))
        self.assertEqual(set(documented), {variable for variable, _ in sources.values()})
        for option, (variable, key) in sources.items():
            with self.subTest(variable=variable):
                self.assertRegex(documented.get(variable, ""), rf"{option}\b.*\b{key}\b")

if __name__ == "__main__":
    unittest.main()
