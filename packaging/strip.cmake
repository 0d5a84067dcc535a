# Run by CPack on the installed files before it packs them: strips the program and its module
# as Debian strips its own, dropping the symbols and the compilers' comment and note sections;
# the module keeps what its loading needs.
execute_process(
  COMMAND ${CPACK_TAVELIN_STRIP} --remove-section=.comment --remove-section=.note
          ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/tavelin
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CPACK_TAVELIN_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
          ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_TAVELIN_MODULE}
  COMMAND_ERROR_IS_FATAL ANY)
