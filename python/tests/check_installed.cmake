# Reads a mail with the package installed into PREFIX, with no path into the
# build tree and no VS_TEXT_LIBRARY, and finds its stubs and py.typed there.
set(script "import os, sys; sys.path.insert(0, sys.argv[1]); import vs_text
d = vs_text.extract(b'From: Ann <a@example.org>\\nSubject: Hi\\n\\nBody.\\n')
assert vs_text.__file__.startswith(sys.argv[1]), vs_text.__file__
package = os.path.dirname(vs_text.__file__)
print(vs_text.__version__, sorted(f for f in os.listdir(package) if not f.startswith(('_vs_text.', '__pycache__'))))
print(d.type, d.fields['from'], d.fields['subject'], repr(d.text))")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH --unset=VS_TEXT_LIBRARY PYTHONDONTWRITEBYTECODE=1
                        ${PYTHON} -c "${script}" ${PREFIX}/${MODULE_DIR}
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "${VERSION} ['__init__.py', '__init__.pyi', 'py.typed']
Text Mail Ann <a@example.org> Hi 'From: Ann <a@example.org>\\nSubject: Hi\\n\\nBody.\\n'\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the installed module gave (${status}):\n${out}${err}\nexpected:\n${expected}")
endif()
