# Reads a mail with the module installed into PREFIX, with no path into the
# build tree and no VS_TEXT_LIBRARY.
set(script "import sys; sys.path.insert(0, sys.argv[1]); import vs_text
d = vs_text.extract(b'From: Ann <a@example.org>\\nSubject: Hi\\n\\nBody.\\n')
assert vs_text.__file__.startswith(sys.argv[1]), vs_text.__file__
print(d.type, d.fields['from'], d.fields['subject'], repr(d.text))")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH --unset=VS_TEXT_LIBRARY
                        ${PYTHON} -c "${script}" ${PREFIX}/${MODULE_DIR}
  WORKING_DIRECTORY ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "Text Mail Ann <a@example.org> Hi 'From: Ann <a@example.org>\\nSubject: Hi\\n\\nBody.\\n'\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the installed module gave (${status}):\n${out}${err}\nexpected:\n${expected}")
endif()
