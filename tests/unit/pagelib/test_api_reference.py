"""The reference pages in docs/api/ against the code: every action in
every service's action table has its section, no section names an action
that does not exist, and the page library calls every action."""
import os
import re
import unittest

SOURCE = os.environ.get("TAVRINE_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SERVICES = os.path.join(SOURCE, "services")
DOCS = os.path.join(SOURCE, "docs", "api")
LIBRARY = os.path.join(SOURCE, "sdk", "js", "tavrine.js")

DESCRIPTOR = re.compile(r'ServiceModule\s+\w+\s*=\s*\{\s*u"(\w+)"')
TABLE = re.compile(r'NamedAction<\w+>\s+(\w*ACTIONS)\[\]\s*=\s*\{(.*?)\};', re.S)
ACTION = re.compile(r'\{\s*u"(\w+)"')
SECTION = re.compile(r"^## `(\w+)`$", re.M)


def upper_words(name):
    """FileTransfer -> FILE_TRANSFER, as the tables' names spell a service."""
    return re.sub(r"(?<=[a-z])(?=[A-Z])", "_", name).upper()


def action_tables():
    """{service: [actions]} from the services' action tables: a file's
    ACTIONS belongs to its one service, <SERVICE>_ACTIONS to that one."""
    tables = {}
    for folder, _, names in os.walk(SERVICES):
        for name in names:
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            services = DESCRIPTOR.findall(text)
            for table, body in TABLE.findall(text):
                owner = table[:-len("ACTIONS")].rstrip("_")
                named = [s for s in services if upper_words(s) == owner]
                service = (named[0] if named else None) if owner else (
                    services[0] if len(services) == 1 else None)
                if service not in services:
                    raise AssertionError("%s: table %s belongs to no service of %s"
                                         % (name, table, services))
                tables[service] = ACTION.findall(body)
    return tables


def page_of(service):
    """docs/api/<service in lower case, words joined by hyphens>.md"""
    return os.path.join(DOCS, re.sub(r"(?<=[a-z])(?=[A-Z])", "-", service).lower() + ".md")


class ApiReferenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tables = action_tables()

    def test_twelve_services_are_read(self):
        self.assertEqual(sorted(self.tables), sorted([
            "Accelerometer", "Camera", "Capture", "Compass", "Device", "File", "FileTransfer",
            "NetworkStatus", "Notification", "Platform", "Storage", "TeskCore"]))
        self.assertEqual(len(self.tables["File"]), 16)

    def test_each_action_has_its_section_and_no_other(self):
        for service, actions in sorted(self.tables.items()):
            with self.subTest(service=service):
                with open(page_of(service), encoding="utf-8") as f:
                    sections = SECTION.findall(f.read())
                self.assertEqual(sorted(sections), sorted(actions))
                self.assertEqual(len(sections), len(set(sections)), "a section twice")

    def test_index_links_every_page(self):
        with open(os.path.join(DOCS, "README.md"), encoding="utf-8") as f:
            index = f.read()
        for service in self.tables:
            with self.subTest(service=service):
                self.assertIn("(%s)" % os.path.basename(page_of(service)), index)

    def test_library_calls_every_action(self):
        with open(LIBRARY, encoding="utf-8") as f:
            library = f.read()
        for service, actions in sorted(self.tables.items()):
            for action in actions:
                with self.subTest(service=service, action=action):
                    call = "fileExec('%s'" % action if service == "File" else "'%s', '%s'" % (
                        service, action)
                    self.assertIn(call, library)


if __name__ == "__main__":
    unittest.main()
