# The manual page, from the program's own --help and --version and each
# command's --help, by help2man: what the page says is what the program says.
#   cmake -DPROGRAM=<muravel> -DHELP2MAN=<help2man> -DOUTPUT=<muravel.1> -DWORK=<folder> -P ManualPage.cmake
file(MAKE_DIRECTORY "${WORK}")
set(commands curve render-print optimize room place)
set(include "[COMMANDS]\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND "${PROGRAM}" ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "muravel ${command} --help failed")
  endif()
  # help2man's include text is roff: a line starting with a dot or a quote
  # would be a request, and a backslash an escape.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND include ".SS \"muravel ${command}\"\n.nf\n${help}.fi\n")
endforeach()
string(APPEND include "[FILES]\n.TP\n.B MURAVPR.INI\nThe printer set-up, in the current folder.\n"
                      ".TP\n.B LPT1.PRN, LPT2.PRN, LPT3.PRN\nWhat the program prints, in the current folder, "
                      "unless MURAVEL_LPT1 to MURAVEL_LPT3 name another place.\n")
file(WRITE "${WORK}/commands.h2m" "${include}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section=1 --source=MURAVEL
          "--name=predict how a listening room reinforces or cancels a loudspeaker's bass"
          --include=${WORK}/commands.h2m --output=${OUTPUT} "${PROGRAM}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not write the manual page")
endif()
