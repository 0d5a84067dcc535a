# Run by CPack on the installed files before it packs them: strips the program as Debian
# strips its own, dropping the symbols and the compilers' comment and note sections.
execute_process(
  COMMAND ${CPACK_TAVELIN_STRIP} --remove-section=.comment --remove-section=.note
          ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/tavelin
  COMMAND_ERROR_IS_FATAL ANY)
