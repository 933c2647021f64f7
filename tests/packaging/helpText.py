"""What the programs' --help and man pages say: option names, commands, value lists.

Shared by the man page and completion tests, which hold both documents to --help.
"""
import os
import re
import subprocess
import tempfile

BIN_DIR = os.environ.get("GNMI_BIN_DIR", "build/bin")
SOURCE_DIR = os.environ.get("GNMI_SOURCE_DIR", ".")
PACKAGING_DIR = os.path.join(SOURCE_DIR, "packaging")
PROGRAMS = ("gnmi", "gnmi-target")
# The programs run without the caller's settings: no GNMI_ variable, a home without a
# configuration file.
_HOME = tempfile.TemporaryDirectory()
PROGRAM_ENV = dict({key: value for key, value in os.environ.items() if not key.startswith("GNMI_")},
                   HOME=_HOME.name)


def run_help(program, command=""):
    """The --help text of PROGRAM, or of one of its commands (without the connection options that a
    command's help repeats from the program's)."""
    args = [os.path.join(BIN_DIR, program)] + ([command] if command else []) + ["--help"]
    result = subprocess.run(args, capture_output=True, text=True, timeout=60, env=PROGRAM_ENV)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited {result.returncode}: {result.stderr}")
    return result.stdout.split("\nConnection options")[0] if command else result.stdout


def _sections(text):
    """{section title: [indented lines]} of a CLI11 help text."""
    sections, title = {}, ""
    for line in text.splitlines():
        if line and not line[0].isspace() and line.rstrip().endswith(":"):
            title = line.rstrip()[:-1].strip().lower()
            sections.setdefault(title, [])
        elif title and line.startswith("  ") and line.strip():
            sections[title].append(line)
    return sections


def _option_lines(text):
    """The lines that define options: two blanks, then the option's names."""
    return [line for lines in _sections(text).values() for line in lines
            if re.match(r"  -", line)]


def help_options(text):
    """Every option name (short and long) a help text defines."""
    names = set()
    for line in _option_lines(text):
        first = line.split()[0]
        names.update(name for name in first.split(",") if name.startswith("-"))
    return names


def help_long_options(text):
    """The long option names a help text defines."""
    return {name for name in help_options(text) if name.startswith("--")}


def help_value_options(text):
    """The long options of a help text that take a value (shown with its type, such as TEXT)."""
    names = set()
    for line in _option_lines(text):
        fields = line.split()
        if len(fields) > 1 and re.match(r"[A-Z]+\b", fields[1]):
            names.update(name for name in fields[0].split(",") if name.startswith("--"))
    return names


def help_needs_operand(text):
    """Whether the help text's command requires an operand (a REQUIRED positional)."""
    return any("REQUIRED" in line for line in _sections(text).get("positionals", []))


def help_commands(text):
    """The commands a help text lists."""
    return {line.split()[0].rstrip(",") for line in _sections(text).get("subcommands", [])
            if re.match(r"  \w", line)}


def help_sources(text):
    """{option: (variable, configuration key)} as the help text's "[env VAR, config key]" say."""
    sources, option = {}, None
    for lines in _sections(text).values():
        for line in lines:
            if re.match(r"  -", line):
                option = next((name for name in line.split()[0].split(",") if name.startswith("--")), None)
            found = re.search(r"\[env (\w+), config ([\w-]+)\]", line)
            if found and option:
                sources[option] = (found.group(1), found.group(2))
    return sources


def help_values(text):
    """{option: set of values} for options whose help shows the values they take ({a,b,c})."""
    values = {}
    for line in _option_lines(text):
        names = [name for name in line.split()[0].split(",") if name.startswith("--")]
        found = re.search(r"\{([^}]*)\}", line)
        if names and found:
            values[names[0]] = set(found.group(1).split(","))
    return values


def help_scopes(program):
    """{command ("" for the program itself): its help text}, for the program and each command."""
    top = run_help(program)
    scopes = {"": top}
    for command in sorted(help_commands(top)):
        scopes[command] = run_help(program, command)
    return scopes


def _unescape(roff):
    return roff.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def man_sections(path):
    """{(section, subsection): [lines]} of a man page source."""
    sections, key = {}, ("", "")
    with open(path, encoding="utf-8") as page:
        for line in page.read().splitlines():
            heading = re.match(r'\.(SH|SS)\s+"?([^"]*)"?\s*$', line)
            if heading:
                title = heading.group(2).strip().lower()
                key = (title, "") if heading.group(1) == "SH" else (key[0], title)
                sections.setdefault(key, [])
            else:
                sections.setdefault(key, []).append(line)
    return sections


def man_items(lines):
    """(tag line, body text) of the .TP paragraphs among LINES, unescaped, at the outer level only."""
    items, depth, state = [], 0, None
    for line in lines:
        if line.startswith(".RS"):
            depth += 1
        elif line.startswith(".RE"):
            depth -= 1
        elif line.startswith(".TP") and depth == 0:
            state = "tag"
        elif line.startswith((".PP", ".SS", ".SH")) and depth == 0:
            state = None
        elif state == "tag":
            items.append((_unescape(line), ""))
            state = "body"
        elif state == "body":
            items[-1] = (items[-1][0], items[-1][1] + " " + _unescape(line))
    return items


def man_tags(lines):
    """The tag lines of the .TP paragraphs among LINES, unescaped, at the outer level only."""
    return [tag for tag, _ in man_items(lines)]


def man_options(lines):
    """The option names that the .TP tags among LINES define."""
    names = set()
    for tag in man_tags(lines):
        if tag.startswith("."):
            names.update(re.findall(r"(?:^|\s|\")(--?[a-z][a-z0-9-]*)", tag.split(None, 1)[1]))
    return names


def man_commands(lines):
    """The command names that the .TP tags among LINES define."""
    return {tag.split()[1] for tag in man_tags(lines) if tag.startswith(".B")}
