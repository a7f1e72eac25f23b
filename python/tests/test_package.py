"""What a user of the package meets first: its version, its type stubs
(checked against what the module really has), a docstring on everything and
a help() that says what the README says."""
import ast
import inspect
import pathlib
import pydoc
import re
import textwrap

import vs_text

SOURCE = pathlib.Path(__file__).resolve().parents[2]
STUBS = pathlib.Path(vs_text.__file__).with_suffix(".pyi")


def stub_tree():
    return ast.parse(STUBS.read_text())


def test_version_is_the_projects():
    project = re.search(r"project\(vs_text VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text())
    assert vs_text.__version__ == project.group(1)


def test_the_package_is_typed():
    assert (pathlib.Path(vs_text.__file__).parent / "py.typed").is_file()
    assert STUBS.is_file()


def stub_names(tree):
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return {n for n in names if not n.startswith("_") or n == "__version__"}


def test_stubs_name_what_the_module_has():
    tree = stub_tree()
    assert stub_names(tree) == set(vs_text.__all__)
    assert all(hasattr(vs_text, name) for name in vs_text.__all__)
    for node in tree.body:
        if not isinstance(node, ast.ClassDef) or node.name == "ExtractError":
            continue
        cls = getattr(vs_text, node.name)
        members = {f.name: f for f in node.body if isinstance(f, ast.FunctionDef)}
        runtime = {n for n in vars(cls) if not n.startswith("_") or n in ("__iter__", "__next__")}
        assert set(members) == runtime, node.name
        for name, f in members.items():
            is_property = any(isinstance(d, ast.Name) and d.id == "property" for d in f.decorator_list)
            assert is_property == isinstance(inspect.getattr_static(cls, name), property), (node.name, name)


def pybind_parameters(function):
    """(name, default) of each parameter, from the signature line pybind11
    puts first in a function's docstring."""
    line = function.__doc__.splitlines()[0]
    inside = line[line.index("(") + 1:line.rindex(") ->")]
    found = []
    for part in re.split(r", (?=\w+: )", inside):
        name, _, rest = part.partition(": ")
        found.append((name, rest.split(" = ", 1)[1] if " = " in rest else None))
    return found


def test_stub_signatures_are_the_functions():
    for node in stub_tree().body:
        if isinstance(node, ast.FunctionDef):
            args = node.args.args
            defaults = [None] * (len(args) - len(node.args.defaults)) + node.args.defaults
            stub = [(a.arg, None if d is None else repr(ast.literal_eval(d))) for a, d in zip(args, defaults)]
            assert stub == pybind_parameters(getattr(vs_text, node.name)), node.name


def test_everything_has_a_docstring():
    for name in vs_text.__all__:
        value = getattr(vs_text, name)
        if name == "__version__":
            continue
        doc = value.__doc__ or ""
        if callable(value) and not inspect.isclass(value):
            doc = "\n".join(doc.splitlines()[1:])  # past pybind11's signature line
        assert doc.strip(), name
        if inspect.isclass(value) and value is not vs_text.ExtractError:
            for member, attribute in vars(value).items():
                if member.startswith("_") and member not in ("__iter__", "__next__"):
                    continue
                text = attribute.__doc__ or ""
                if not isinstance(attribute, property):
                    text = "\n".join(text.splitlines()[1:])
                assert text.strip(), f"{name}.{member}"


def readme_python_example():
    readme = (SOURCE / "README.md").read_text()
    section = readme[readme.index("### Python\n"):]
    return section[section.index("```python\n") + len("```python\n"):section.index("```\n", section.index("```python"))]


def test_help_reads_like_the_readme():
    text = pydoc.render_doc(vs_text, renderer=pydoc.plaintext)
    example = readme_python_example()
    assert example.count("\n") > 5
    assert textwrap.indent(example, "    ") in vs_text.__doc__
    for shown in ("class Document", "class Attachment", "class ExtractError", "extract(path_or_bytes",
                  "iter_extract(paths", "IsADirectoryError", "FileNotFoundError", "KeyboardInterrupt"):
        assert shown in text, shown
