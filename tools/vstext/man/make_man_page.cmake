# Writes the man page of vstext, or of one of its commands, from its help
# with help2man.  A command's page is vstext-COMMAND(1), as git's are.
#   cmake -DVSTEXT=... -DHELP2MAN=... -DVERSION=... -DOUTPUT=... [-DCOMMAND=extract]
#         -DINCLUDES="a.h2m;b.h2m" -P make_man_page.cmake
set(help_args --help)
set(page vstext)
if(COMMAND)
  set(help_args ${COMMAND} --help)
  set(page vstext-${COMMAND})
endif()

# The first line of the help says what the command does: the page's NAME.
execute_process(COMMAND ${VSTEXT} ${help_args} OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${VSTEXT} ${help_args} failed: ${status}")
endif()
string(REGEX REPLACE "\n.*" "" summary "${help}")
string(REGEX REPLACE "^vstext: " "" summary "${summary}")

get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(include_args)
foreach(include ${INCLUDES})
  list(APPEND include_args --include=${include})
endforeach()
list(JOIN help_args " " help_option)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION} --name=${summary}
          --help-option=${help_option} ${include_args} --output=${OUTPUT}.new ${VSTEXT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${page}: ${status}")
endif()

# help2man names the page after the program; a command's is its own.
file(READ ${OUTPUT}.new man)
file(REMOVE ${OUTPUT}.new)
if(COMMAND)
  string(TOUPPER ${page} title)
  string(REGEX REPLACE "\n\\.TH VSTEXT " "\n.TH ${title} " man "${man}")
  string(REPLACE "\n.SH NAME\nvstext \\- " "\n.SH NAME\n${page} \\- " man "${man}")
endif()
file(WRITE ${OUTPUT} "${man}")
